/*
 * Runs HTTP requests on one worker thread that drives a libcurl multi handle, and answers each
 * through a callback. Send queues a Transfer under the mutex and wakes the worker. The loop swaps
 * the queue out, starts or cancels transfers, lets curl move data, and passes finished ones
 * through Finished to Complete, which calls onDone. The active map belongs to the worker and has
 * no lock, so other threads ask for changes through the queues. Shutdown sets a flag and joins the
 * worker, which first answers whatever is left as cancelled.
 */
#include "engine/web/HttpTransport.h"

// Index: helpers (names, messages, error kinds) · Transfer and its curl callbacks · Impl (worker loop,
// start, completion) · public members.

#include "engine/web/Url.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. Folding
// covers ASCII letters only and does not depend on the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The result is a view into the caller's buffer. CR and LF are cut at the end only, where curl's
// header lines carry them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

bool CurlReady() {
    // curl_global_init is not safe to race with itself on every build of libcurl.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// The negated test also sends NaN to 0, which for curl means no overall limit, or its default
// connect limit. The cap keeps the cast within a 32-bit long: 1.5 gives 1500, infinity gives
// 2000000000.
long Milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<long>(std::min(seconds * 1000.0, 2.0e9));
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. An empty pattern would match at every step and never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// libcurl's own messages may quote the URL; keep its secrets (query, user info) out of them.
std::string Scrub(std::string detail, const std::string& url) {
    // The whole URL is replaced first, while its tail is still there to match. Then a tail quoted
    // alone is cut: for a URL ending in /a?k=1, that is "?k=1".
    const std::string redacted = RedactUrl(url);
    ReplaceAll(detail, url, redacted);
    if (const std::size_t q = url.find_first_of("?#"); q != std::string::npos) {
        ReplaceAll(detail, std::string_view(url).substr(q), "");
    }
    return detail;
}

// Codes not listed, such as TLS failures or a malformed URL, end up as Other. An answer that
// breaks off midway counts as a failed connection.
HttpErrorKind KindOf(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpErrorKind::None;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpErrorKind::TimedOut;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return HttpErrorKind::ConnectionFailed;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpErrorKind::TooLarge;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpErrorKind::Cancelled;
        default:
            return HttpErrorKind::Other;
    }
}

// The comparison is case-sensitive, so "get" is refused.
bool IsKnownMethod(std::string_view method) {
    for (std::string_view known : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"}) {
        if (method == known) return true;
    }
    return false;
}

void Deliver(std::function<void(HttpResponse)>& onDone, HttpResponse response) {
    if (!onDone) return;
    // An exception must not unwind through the worker loop and strand every other request.
    try {
        onDone(std::move(response));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HttpTransport: onDone threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "HttpTransport: onDone threw\n");
    }
}

// One request from Send to completion. Owned by the pending queue, then by the worker's active map.
struct Transfer {
    HttpTransport::RequestId id = 0;
    HttpRequest request;
    std::function<void(HttpResponse)> onDone;
    Clock::time_point sent;
    // Copied from the options in Start, so that OnBody can test the limit with nothing but the
    // Transfer.
    std::size_t maxBody = 0;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // curl writes here through a raw pointer, so a Transfer must keep its address. It is held by
    // unique_ptr and cannot be copied.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    // Marks an abort made by OnBody, which curl itself reports only as a write error.
    bool tooLarge = false;
    std::uint64_t reported = 0;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle goes first because curl keeps a pointer to the header list, not a copy.
        // Freeing a null list is allowed.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    std::string Describe(std::string_view detail) const {
        std::string message = request.method + " " + RedactUrl(request.url) + ": ";
        message += Scrub(std::string(detail), request.url);
        return message;
    }

    // Sets only the error fields. Status, headers and body received so far stay in the response
    // unless the caller clears them.
    void Fail(HttpErrorKind kind, std::string_view detail) {
        response.error = kind;
        response.errorMessage = Describe(detail);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Compares the chunk with the room left; the inner min keeps the unsigned subtraction from
    // wrapping. With a limit of 10 and 8 bytes stored, a chunk of 2 passes and one of 3 aborts.
    // This also covers answers that announce no length.
    if (n > t->maxBody - std::min(t->maxBody, t->response.body.size())) {
        t->tooLarge = true;
        return 0;  // anything but n aborts the transfer
    }
    if (t->response.body.empty()) {
        // One allocation for an announced body instead of doubling copies while it arrives.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            // The announced length is only a claim by the server, so the reservation is capped at
            // the limit.
            t->response.body.reserve(std::min(static_cast<std::size_t>(announced), t->maxBody));
        }
    }
    t->response.body.append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // curl passes one header line per call, without a terminating null, so the length must come
    // from n.
    const std::string_view line = Trim(std::string_view(data, n));
    if (line.starts_with("HTTP/")) {
        t->response.headers.clear();  // a new answer (100 Continue, a followed redirect) replaces the last
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        // Repeated headers stay as separate entries in order of arrival. The blank line that ends
        // the block has no colon and is skipped.
        t->response.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(Trim(line.substr(colon + 1))));
    }
    return n;
}

int OnTransferInfo(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // curl also calls this when no new bytes came. Only growth past the highest count is reported:
    // after 300, a counter that restarts at 200 stays silent until it exceeds 300.
    if (downloadNow <= 0 || static_cast<std::uint64_t>(downloadNow) <= t->reported) return 0;
    t->reported = static_cast<std::uint64_t>(downloadNow);
    try {
        // Runs on the worker thread. A total of 0 tells the listener that the size is unknown.
        t->request.onProgress(t->reported, downloadTotal > 0 ? static_cast<std::uint64_t>(downloadTotal) : 0);
    } catch (...) {
        // Progress is advisory; a throwing listener does not fail the request.
    }
    // Any other value, apart from curl's own continue code, would abort the transfer.
    return 0;
}

}  // namespace

const char* ToString(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::None:
            return "None";
        case HttpErrorKind::ConnectionFailed:
            return "ConnectionFailed";
        case HttpErrorKind::TimedOut:
            return "TimedOut";
        case HttpErrorKind::Cancelled:
            return "Cancelled";
        case HttpErrorKind::TooLarge:
            return "TooLarge";
        case HttpErrorKind::Other:
            return "Other";
    }
    return "Other";
}

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    // The first match wins and is returned as a copy. Further values of a repeated header are
    // reached only through the headers list.
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

// The destructor does not join the worker, so Shutdown must have done so before an Impl dies.
// HttpTransport's destructor sees to that.
struct HttpTransport::Impl {
    const Options options;
    CURLM* multi = nullptr;

    mutable std::mutex mutex;  // guards the fields up to `worker`
    std::vector<std::unique_ptr<Transfer>> pending;
    // Holds ids, not pointers, because a transfer may be gone by the time the worker looks. Ids it
    // does not find are ignored.
    std::vector<RequestId> cancels;
    bool shuttingDown = false;
    RequestId nextId = 1;

    // Falls just before onDone runs, while undelivered falls after it returns. Inside its own
    // callback a request is therefore no longer in flight but still keeps the transport from being
    // idle.
    std::atomic<std::size_t> inFlight{0};
    // Sent and not yet through onDone; WaitUntilIdle waits on it.
    mutable std::mutex idleMutex;
    mutable std::condition_variable idle;
    std::size_t undelivered = 0;
    // Lets several threads call Shutdown: the second waits here, then finds nothing left to join.
    std::mutex joinMutex;
    std::thread worker;
    std::thread::id workerId;  // fixed before anyone else sees the Impl

    std::map<RequestId, std::unique_ptr<Transfer>> active;  // worker thread only

    explicit Impl(Options opts) : options(std::move(opts)) {
        if (CurlReady()) multi = curl_multi_init();
        if (!multi) {
            // Send then answers at once instead of queueing for a worker that is not there.
            shuttingDown = true;
            return;
        }
        // For curl 0 means no limit, and negative settings are treated the same way.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, std::max(0L, options.maxConnectionsPerHost));
        worker = std::thread([this] { Run(); });
        workerId = worker.get_id();
    }

    ~Impl() {
        if (multi) curl_multi_cleanup(multi);
    }

    // curl_multi_wakeup may be called from any thread. A wakeup sent before the worker polls makes
    // the next poll return at once, so it is not lost.
    void Wake() {
        if (multi) curl_multi_wakeup(multi);
    }

    void Run() {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "vellora-http");
#endif
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> fresh;
            std::vector<RequestId> cancelled;
            bool stop = false;
            {
                // The lock covers only the swaps, so callbacks run without it and may call Send or
                // Cancel. Send tests the flag under the same lock, so once stop is seen nothing
                // more enters pending.
                std::lock_guard lock(mutex);
                fresh.swap(pending);
                cancelled.swap(cancels);
                stop = shuttingDown;
            }
            for (auto& t : fresh) {
                // A request cancelled before its start is answered here and never reaches curl.
                if (stop || std::find(cancelled.begin(), cancelled.end(), t->id) != cancelled.end()) {
                    t->Fail(HttpErrorKind::Cancelled, "cancelled");
                    Complete(std::move(t));
                } else {
                    Start(std::move(t));
                }
            }
            for (RequestId id : cancelled) {
                // An id that is not active was answered already, either above or in an earlier
                // round.
                if (auto it = active.find(id); it != active.end()) {
                    auto t = std::move(it->second);
                    active.erase(it);
                    t->Fail(HttpErrorKind::Cancelled, "cancelled");
                    Complete(std::move(t));
                }
            }
            // Leaves only after the swapped-out requests were answered; they are no longer in
            // pending and would otherwise be lost.
            if (stop) break;

            int running = 0;
            // Advances every transfer as far as it can go without blocking; the waiting happens in
            // the poll below.
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                void* raw = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
                const CURLcode code = message->data.result;  // read before the handle leaves the multi
                // The entry is there: Complete takes a handle out of the multi once its entry has
                // left the map, and that also drops its unread messages.
                auto it = active.find(static_cast<Transfer*>(raw)->id);
                auto t = std::move(it->second);
                active.erase(it);
                Finished(std::move(t), code);
            }
            // Sleeps until a socket is ready, a curl timer is due, Wake is called or a second has
            // passed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Shutting down: no Send can queue any more (the flag was seen under the lock).
        while (!active.empty()) {
            auto t = std::move(active.begin()->second);
            active.erase(active.begin());
            t->Fail(HttpErrorKind::Cancelled, "cancelled: transport shut down");
            Complete(std::move(t));
        }
    }

    // Runs on the worker. Every refusal goes through Complete, so the caller still gets an answer
    // and the counters stay right.
    void Start(std::unique_ptr<Transfer> t) {
        const HttpRequest& r = t->request;
        if (!IsKnownMethod(r.method)) {
            t->Fail(HttpErrorKind::Other, "unsupported method");
            return Complete(std::move(t));
        }
        for (const auto& [name, value] : r.headers) {
            // A line break would start another header line in the request, and a colon in the name
            // would move the point where name and value are split.
            if (name.empty() || (name + value).find_first_of("\r\n") != std::string::npos ||
                name.find(':') != std::string::npos) {
                t->Fail(HttpErrorKind::Other, "malformed header '" + Scrub(name, r.url) + "'");
                return Complete(std::move(t));
            }
        }
        t->easy = curl_easy_init();
        if (!t->easy) {
            t->Fail(HttpErrorKind::Other, "libcurl could not create a transfer");
            return Complete(std::move(t));
        }

        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        // Keeps curl from using signals for timeouts, which does not work in a process with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Outside input reaches URLs; nothing but HTTP(S) may be spoken, redirects included.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // No CURLOPT_ACCEPT_ENCODING: bodies arrive as stored, so sizes and digests match the server's.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(r.timeoutSeconds));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(r.connectTimeoutSeconds));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, options.maxRedirects);
        if (!options.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
        // Cancelling or shutting down must not wait for a resolver thread stuck on DNS.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);

        t->maxBody = options.maxBodyBytes;
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        if (r.onProgress) {
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
            // Progress calls are off by default; without this the function set above would not be
            // called.
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        }

        // POST, PUT and PATCH send a body even when it is empty, so that a length of 0 is stated.
        // GET and DELETE send one only when given, and HEAD drops it.
        const bool sendsBody = r.method != "HEAD" && (!r.body.empty() || r.method == "POST" ||
                                                      r.method == "PUT" || r.method == "PATCH");
        if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (sendsBody) {
            // curl does not copy these bytes; they stay valid because the Transfer owns the
            // request. The explicit size lets a body contain null bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            // Setting post fields turns the request into a POST. Only the verb is replaced here,
            // so a PUT keeps its body.
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        } else if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }

        bool hasExpect = false;
        bool hasContentType = false;
        for (const auto& [name, value] : r.headers) {
            hasExpect |= EqualsIgnoreCase(name, "Expect");
            hasContentType |= EqualsIgnoreCase(name, "Content-Type");
            // "Name;" is curl's spelling of a header with an empty value ("Name:" would remove it).
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }
        // A body is sent at once rather than after a 100 Continue round trip, and is not labelled as a
        // form unless the caller says so.
        if (!hasExpect) t->headerList = curl_slist_append(t->headerList, "Expect:");
        if (sendsBody && !hasContentType) t->headerList = curl_slist_append(t->headerList, "Content-Type:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            // The handle never joined the multi. It is freed and nulled here so that Complete does
            // not try to remove it.
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
            t->Fail(HttpErrorKind::Other, "libcurl refused the transfer");
            return Complete(std::move(t));
        }
        const RequestId id = t->id;
        active.emplace(id, std::move(t));
    }

    void Finished(std::unique_ptr<Transfer> t, CURLcode code) {
        // Read for failures too, so a timeout in the middle of a body keeps its status. A 404
        // arrives with CURLE_OK and is therefore no error here, only a status.
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
        if (code == CURLE_OK) return Complete(std::move(t));
        // The limit is hit in two ways: curl refuses the size itself, or OnBody stops the
        // transfer. The partial body is dropped in both cases.
        if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            t->response.body.clear();
            t->Fail(HttpErrorKind::TooLarge,
                    "answer larger than the limit of " + std::to_string(options.maxBodyBytes) + " bytes");
        } else {
            t->Fail(KindOf(code), t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code));
        }
        Complete(std::move(t));
    }

    // Detaches the transfer from curl and hands the answer to its owner, exactly once.
    void Complete(std::unique_ptr<Transfer> t) {
        // Requests that failed before reaching the multi have no handle here. The others must
        // leave the multi before they are cleaned up.
        if (t->easy) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
        }
        // Counted from Send, so time spent in the queue is included.
        t->response.elapsedSeconds = std::chrono::duration<double>(Clock::now() - t->sent).count();
        auto onDone = std::move(t->onDone);
        HttpResponse response = std::move(t->response);
        // Frees the request and its header list before the callback runs, which may take long;
        // onDone and the response were moved out first.
        t.reset();
        inFlight.fetch_sub(1);
        Deliver(onDone, std::move(response));
        Delivered();
    }

    void Delivered() {
        {
            // The count changes under the mutex, so a waiter between its test and its sleep cannot
            // miss the notification.
            std::lock_guard lock(idleMutex);
            --undelivered;
        }
        idle.notify_all();
    }
};

HttpTransport& HttpTransport::Shared() {
    static HttpTransport shared;
    return shared;
}

HttpTransport::HttpTransport(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpTransport::~HttpTransport() {
    // On the worker thread Shutdown returns without joining, and the Impl would be freed under the
    // running loop.
    assert(std::this_thread::get_id() != impl_->workerId &&
           "an HttpTransport must not be destroyed from its own callbacks");
    Shutdown();
}

// onDone runs on the worker thread, except when the request is refused: then it runs on the
// calling thread before Send returns.
HttpTransport::RequestId HttpTransport::Send(HttpRequest request, std::function<void(HttpResponse)> onDone) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->onDone = std::move(onDone);
    t->sent = Clock::now();
    {
        std::lock_guard lock(impl_->mutex);
        t->id = impl_->nextId++;
        if (!impl_->shuttingDown) {
            const RequestId id = t->id;
            // Both counters rise before the mutex is released, so the worker cannot take the
            // request and lower them first. idleMutex is taken inside mutex here and never the
            // other way round.
            impl_->inFlight.fetch_add(1);
            {
                std::lock_guard idleLock(impl_->idleMutex);
                ++impl_->undelivered;
            }
            impl_->pending.push_back(std::move(t));
            impl_->Wake();
            return id;
        }
    }
    // The mutex is released by now, so onDone may call Send again without blocking itself.
    if (impl_->multi) {
        t->Fail(HttpErrorKind::Cancelled, "cancelled: transport shut down");
    } else {
        t->Fail(HttpErrorKind::Other, "libcurl could not start");
    }
    Deliver(t->onDone, std::move(t->response));
    return t->id;
}

// Only asks for the cancellation. The worker answers through onDone, and a transfer that finishes
// first keeps its real result.
void HttpTransport::Cancel(RequestId id) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->shuttingDown) return;
        impl_->cancels.push_back(id);
    }
    impl_->Wake();
}

void HttpTransport::Shutdown() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->shuttingDown = true;
    }
    impl_->Wake();
    // A thread cannot join itself, so a call from a callback only sets the flag. The join is left
    // to a later call from another thread, such as the destructor's.
    if (std::this_thread::get_id() == impl_->workerId) return;
    std::lock_guard lock(impl_->joinMutex);
    if (impl_->worker.joinable()) impl_->worker.join();
}

std::size_t HttpTransport::inFlight() const {
    return impl_->inFlight.load();
}

bool HttpTransport::WaitUntilIdle(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(impl_->idleMutex);
    // Returns false if the deadline passes first. Called from within onDone, it would count that
    // very request and wait until the deadline.
    return impl_->idle.wait_until(lock, deadline, [&] { return impl_->undelivered == 0; });
}

}  // namespace engine
