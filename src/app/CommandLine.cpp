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
        const QStringList lines = flag.help.split(QLatin1Char('\n'));
        const QString indent(kTextColumn, QLatin1Char(' '));
        if (head.size() < kTextColumn - 1)
            out += head.leftJustified(kTextColumn) + lines.first() + QLatin1Char('\n');
        else
            out += head + QLatin1Char('\n') + indent + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            out += indent + lines[i] + QLatin1Char('\n');
    }
    return out;
}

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
    return QStringLiteral("%1: %2; try '%1 --help'\n").arg(program, why);
}
