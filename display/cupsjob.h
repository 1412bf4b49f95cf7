// Hands a finished PDF to the print system (CUPS) as one job and says whether it
// became a job, with the print system's reason when it did not. Every wait for the
// print system is bounded, so a print system that hangs cannot hang the window.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace cupsjob {

using Options = QList<QPair<QByteArray, QByteArray>>;

struct Result {
    bool ok = false;
    int jobId = 0; // the print system's number of the job when ok
    QString error; // why not, in the print system's words where it gave any
};

// Longest wait for the print system: to connect, and then for each answer or each
// chance to send more. A print system that answers at all answers in well under it.
constexpr int kTimeoutMs = 10000;

// Sends `pdf` to the queue `queue` (a "queue/instance" name is sent to its queue) as
// a job named `title`, with the job options `options`. A job that the print system
// took but holds (a paused queue, a job held until later) counts as printed.
Result submitPdf(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
                 int timeoutMs = kTimeoutMs);

} // namespace cupsjob
