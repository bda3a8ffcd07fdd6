/*
 * Construction swaps in a static Qt message handler that appends to the live recorder's list;
 * destruction puts the previous handler back, and the list goes with the object.
 */
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace orvo::test {

/// Records every Qt log message for its lifetime instead of printing it. One recorder at a time.
class MessageRecorder
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    MessageRecorder() : m_previous(qInstallMessageHandler(&MessageRecorder::handle)) { current() = this; }
    ~MessageRecorder()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const QVector<Message>& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    // Qt's handler is a plain function pointer with no user data, so this static slot leads it to
    // the instance.
    static MessageRecorder*& current()
    {
        static MessageRecorder* recorder = nullptr;
        return recorder;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Null between installing the handler and the constructor body; a message arriving then is
        // dropped.
        if (current())
            current()->m_messages.push_back({type, QString::fromUtf8(context.category), text});
    }

    QtMessageHandler m_previous;
    QVector<Message> m_messages;
};

} // namespace orvo::test
