/*
 * Turns a table of flags into help text and lookups, and words the answer when an argument is
 * refused. The argument loop in main() strips the dashes, finds the row with valueFlag(), fetches
 * the value and passes word and value to readCaptureFlag(), which writes into the caller's
 * variables. Nothing is remembered between calls.
 */
#include "app/CommandLine.h"

namespace {
// Where the flags' texts start: a flag with its value longer than this puts its text
// on the next line.
constexpr int kTextColumn = 27;
} // namespace

QString flagHelp(const QList<CommandFlag> &flags)
{
    QString out;
    for (const CommandFlag &flag : flags) {
        // A heading row is printed flush left as it stands, without the indent that a flag's
        // further lines get.
        if (flag.names.isEmpty()) {
            out += flag.help + QLatin1Char('\n');
            continue;
        }
        QStringList spelled;
        for (const QString &name : flag.names)
            spelled << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString head = QStringLiteral("  ") + spelled.join(QStringLiteral(", "));
        if (!flag.value.isEmpty())
            head += QLatin1Char(' ') + flag.value;
        // split() gives at least one element even for an empty help text, so first() below is
        // valid.
        const QStringList lines = flag.help.split(QLatin1Char('\n'));
        const QString indent(kTextColumn, QLatin1Char(' '));
        // At least two spaces must part the head from its text: a head of 25 characters is padded
        // to 27, one of 26 already gets a line of its own.
        if (head.size() < kTextColumn - 1)
            out += head.leftJustified(kTextColumn) + lines.first() + QLatin1Char('\n');
        else
            out += head + QLatin1Char('\n') + indent + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            out += indent + lines[i] + QLatin1Char('\n');
    }
    return out;
}

// The result points into `flags`, so the list must outlive it unchanged. Switches are passed over,
// which leaves them in argv for others to handle.
const CommandFlag *valueFlag(const QList<CommandFlag> &flags, const QString &word)
{
    for (const CommandFlag &flag : flags)
        if (!flag.value.isEmpty() && flag.names.contains(word))
            return &flag;
    return nullptr;
}

QString refusalLine(const QString &program, QString why)
{
    if (why.endsWith(QLatin1Char('.')))
        why.chop(1);
    // Both texts are filled in by one arg() call, so a "%1" inside the user's own argument stays
    // as typed.
    return QStringLiteral("%1: %2; try '%1 --help'\n").arg(program, why);
}

QList<CommandFlag> captureFlags()
{
    // A name added here needs its branch in readCaptureFlag(), which otherwise answers with
    // `taken` false.
    return {
        {{"capture"},
         "FILE",
         "record the traffic from the first bind on into FILE,\n"
         "in pcapng (Wireshark, tshark); each later bind starts\n"
         "the next numbered file (FILE_00002.pcapng ...)"},
        {{"capture-size"},
         "MB",
         "start the next numbered file when one reaches MB\n"
         "megabytes (default 1024)"},
        {{"capture-files"},
         "N",
         "keep the newest N files only, deleting the oldest as\n"
         "a new one starts; names then carry the number and\n"
         "the start time (default: keep every file)"},
    };
}

CaptureFlagRead readCaptureFlag(const QString &word, const QString &value, QString &file,
                                CaptureFiles &files)
{
    CaptureFlagRead read{true, {}};
    bool ok = false;
    if (word == QLatin1String("capture")) {
        if (value.isEmpty())
            read.wrong = QStringLiteral("--capture needs a file name");
        file = value;
    } else if (word == QLatin1String("capture-size")) {
        const qint64 mb = value.toLongLong(&ok);
        // The upper bound keeps the shift to bytes within 64 bits: 2^30 megabytes become 2^50
        // bytes, and a value of 2 becomes 2097152. On a refusal the limit keeps its earlier value.
        if (!ok || mb <= 0 || mb > (qint64(1) << 30))
            read.wrong =
                QStringLiteral("--capture-size takes a number of megabytes, not '%1'").arg(value);
        else
            files.sizeLimit = mb << 20;
    } else if (word == QLatin1String("capture-files")) {
        const int n = value.toInt(&ok);
        // toInt() also fails on a number beyond int, so 3000000000 is refused like a word.
        if (!ok || n <= 0)
            read.wrong =
                QStringLiteral("--capture-files takes a number of files, not '%1'").arg(value);
        else
            files.count = n;
    } else {
        read.taken = false;
    }
    return read;
}
