/*
 * Holds raw bytes and shows their decoded text; each change goes through setBytes, which decodes
 * the whole buffer again.
 */
#include "ui/ReceivePane.h"

#include "datapath/Gbk.h"

ReceivePane::ReceivePane(QWidget *parent) : QPlainTextEdit(parent) { setReadOnly(true); }

void ReceivePane::setBytes(const QByteArray &b)
{
    // Keeps only what precedes the first NUL: "ab\0cd" becomes "ab".
    m_bytes = b.left(b.indexOf('\0') < 0 ? b.size() : b.indexOf('\0'));
    setPlainText(Gbk::decode(m_bytes));
}

void ReceivePane::appendBytes(const QByteArray &b, bool) { setBytes(m_bytes + b); }

void ReceivePane::clear() { setBytes(QByteArray()); }

qsizetype ReceivePane::lineCount() const { return m_bytes.count('\n'); }
