#include "cupsjob.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace cupsjob {

namespace {

struct Connection {
    http_t* http = nullptr;
    bool timedOut = false;
};

// libcups calls this when a wait has lasted the connection's time-out; 0 ends the
// wait with an error instead of waiting again.
int giveUp(http_t*, void* data) {
    static_cast<Connection*>(data)->timedOut = true;
    return 0;
}

QString lastError() {
    const char* why = cupsLastErrorString();
    return why && *why ? QString::fromLocal8Bit(why) : QString();
}

QString seconds(int ms) {
    return QString::number((ms + 999) / 1000);
}

// What went wrong and `why` (the print system's own words where it gave any), or in
// our words when a wait ran out.
QString failure(const Connection& c, const QString& what, int timeoutMs, const QString& why) {
    if (c.timedOut)
        return QStringLiteral("%1: it did not answer within %2 seconds.").arg(what, seconds(timeoutMs));
    return why.isEmpty() ? what + QLatin1Char('.') : QStringLiteral("%1: %2").arg(what, why);
}

// Why a request on `http` brought no IPP answer: the HTTP status that came instead, or
// the connection's own error.
QString noAnswer(http_t* http) {
    const http_status_t status = httpGetStatus(http);
    if (status != HTTP_STATUS_ERROR)
        return QString::fromUtf8(httpStatus(status));
    const int err = httpError(http);
    return err ? QString::fromLocal8Bit(std::strerror(err)) : QString();
}

http_t* connect(int timeoutMs, Connection* c) {
    int cancelled = 0;
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, &cancelled);
    if (http)
        httpSetTimeout(http, timeoutMs / 1000.0, giveUp, c);
    return http;
}

void cancelJob(const QByteArray& queue, int job, int timeoutMs) {
    Connection c;
    if (http_t* http = connect(timeoutMs, &c)) {
        cupsCancelJob2(http, queue.constData(), job, 0);
        httpClose(http);
    }
}

// httpConnect2() tells no reason when it fails (errno is lost as it cleans up): one
// more try tells it. The print system on this machine listens on a local socket,
// where a non-blocking connect answers at once and says exactly what is wrong (no
// such socket, no one listening); another host is tried through libcups, bounded.
QString whyUnreachable(int timeoutMs) {
    const char* server = cupsServer();
    int err = 0;
    if (server[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_LOCAL;
        std::strncpy(address.sun_path, server, sizeof address.sun_path - 1);
        const int fd = socket(AF_LOCAL, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            err = errno;
        if (fd >= 0)
            close(fd);
    } else {
        const QByteArray port = QByteArray::number(ippPort());
        http_addrlist_t* addresses = httpAddrGetList(server, AF_UNSPEC, port.constData());
        if (!addresses)
            return lastError();
        int sock = -1;
        int cancelled = 0;
        errno = 0;
        if (httpAddrConnect2(addresses, &sock, timeoutMs, &cancelled))
            httpAddrClose(nullptr, sock);
        else
            err = errno;
        httpAddrFreeList(addresses);
    }
    return err ? QString::fromLocal8Bit(std::strerror(err)) : QString();
}

// Create-Job on `http` alone. libcups' own cupsCreateJob() first looks the queue up
// over its default connection, which waits a minute or more for a print system that
// does not answer, whatever time-out this connection has.
int createJob(http_t* http, const QByteArray& queue, const QByteArray& title,
              std::vector<cups_option_t>& opts) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    const QByteArray resource = "/printers/" + queue;
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (!title.isEmpty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    const int n = static_cast<int>(opts.size());
    cups_option_t* o = opts.empty() ? nullptr : opts.data();
    cupsEncodeOptions2(request, n, o, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, n, o, IPP_TAG_JOB);
    cupsEncodeOptions2(request, n, o, IPP_TAG_SUBSCRIPTION);

    int job = 0;
    ipp_t* response = cupsDoRequest(http, request, resource.constData()); // takes the request
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
            job = ippGetInteger(id, 0);
    }
    ippDelete(response);
    return job;
}

} // namespace

Result submitPdf(const QString& queue, const QString& title, const Options& options, const QByteArray& pdf,
                 int timeoutMs) {
    Result r;
    // An instance ("queue/instance") is a set of saved options on the client's side;
    // the server knows only the queue.
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray jobTitle = title.toLocal8Bit();

    Connection c;
    c.http = connect(timeoutMs, &c);
    if (!c.http) {
        const QString why = whyUnreachable(timeoutMs);
        r.error = QStringLiteral("The print system (%1) could not be reached%2")
                      .arg(QString::fromLocal8Bit(cupsServer()),
                           why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
        return r;
    }
    std::unique_ptr<http_t, void (*)(http_t*)> closer(c.http, httpClose);

    std::vector<cups_option_t> opts;
    opts.reserve(static_cast<std::size_t>(options.size()));
    for (const auto& [key, value] : options)
        opts.push_back(
            cups_option_t{const_cast<char*>(key.constData()), const_cast<char*>(value.constData())});

    const int job = createJob(c.http, name, jobTitle, opts);
    if (job <= 0) {
        r.error = failure(c, QStringLiteral("The print system did not take the job"), timeoutMs, lastError());
        return r;
    }

    // A job made but never given its document would wait in the queue for nothing.
    // It is cancelled over a connection of its own, as this one may be cut off in the
    // middle of a request; a print system that stopped answering is not asked again.
    const QString pagesRefused = QStringLiteral("The print system did not take the pages");
    auto abandon = [&](const QString& what, const QString& why) {
        r.error = failure(c, what, timeoutMs, why);
        if (!c.timedOut)
            cancelJob(name, job, timeoutMs);
        return r;
    };
    if (cupsStartDocument(c.http, name.constData(), job, jobTitle.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        return abandon(pagesRefused, lastError());
    if (cupsWriteRequestData(c.http, pdf.constData(), static_cast<std::size_t>(pdf.size())) !=
        HTTP_STATUS_CONTINUE)
        return abandon(QStringLiteral("The pages could not be sent to the print system"), lastError());
    // cupsFinishDocument() returns the status of the last IPP answer libcups was given,
    // which is still Create-Job's when this step brought none (no answer in time, the
    // connection lost, an HTTP error instead): only an HTTP OK carries its answer.
    const ipp_status_t finished = cupsFinishDocument(c.http, name.constData());
    if (httpGetStatus(c.http) != HTTP_STATUS_OK)
        return abandon(pagesRefused, noAnswer(c.http));
    if (finished > IPP_STATUS_OK_CONFLICTING)
        return abandon(pagesRefused, lastError());

    r.ok = true;
    r.jobId = job;
    return r;
}

} // namespace cupsjob
