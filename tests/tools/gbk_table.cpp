// Not a test: writes src/bytes/Gbk936Table.cpp, code page 936's pairs as this
// machine's GBK converter (ICU) reads them, for a Qt built without ICU (the Windows
// build). tst_gbk checks the table against the converter wherever there is one.
//   gbk_table > src/bytes/Gbk936Table.cpp
#include <QByteArray>
#include <QStringDecoder>
#include <cstdio>

int main()
{
    QStringDecoder check("GBK");
    if (!check.isValid()) {
        std::fputs("gbk_table: this Qt has no GBK converter\n", stderr);
        return 1;
    }
    const auto decode = [](const QByteArray &bytes) {
        QStringDecoder d("GBK", QStringConverter::Flag::Stateless);
        return QString(d.decode(bytes));
    };
    std::printf("// Code page 936's pairs as a GBK converter (ICU) reads them; made by\n"
                "// tests/tools/gbk_table.cpp, checked against the converter by tst_gbk.\n"
                "// clang-format off\n"
                "#include \"bytes/Gbk936.h\"\n\nnamespace Gbk936 {\n\n"
                "const char16_t kPairs[kLeads * kTrails] = {\n");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        std::printf("    // lead 0x%02X\n", lead);
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[] = {char(lead), char(trail)};
            const QString s = decode(QByteArray(bytes, 2));
            char16_t u = 0;
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                u = s[0].unicode();
            const bool first = (trail - 0x40) % 16 == 0, last = (trail - 0x40) % 16 == 15;
            std::printf("%s0x%04X,%s", first ? "    " : " ", unsigned(u),
                        last || trail == 0xFE ? "\n" : "");
        }
    }
    std::printf("};\n\n} // namespace Gbk936\n");
    return 0;
}
