// Stream fetching with a libcurl multi handle, so that a stop wakes the
// transfer at once (curl_multi_wakeup) however stalled the server is.
#include "vorn/stream.h"

#include "vorn/engine.h"
#include "vorn/log.h"

#include <curl/curl.h>

#include <cctype>

// Only the text is lowered, so the prefix must be passed in lower case. The cast to unsigned char
// matters because tolower is undefined for negative values, which bytes above 127 can be in a
// plain char.
static bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool IsStreamAddress(std::string_view target) {
    return (target.size() > 7 && StartsWithNoCase(target, "http://")) ||
           (target.size() > 8 && StartsWithNoCase(target, "https://"));
}

std::string FirstStreamAddress(std::string_view playlist) {
    while (!playlist.empty()) {
        std::size_t end = playlist.find('\n');
        std::string_view line = playlist.substr(0, end);
        // The last line may lack a newline. It has to empty the playlist explicitly, because npos
        // + 1 wraps to 0 and the same text would be scanned forever.
        playlist = end == std::string_view::npos ? std::string_view() : playlist.substr(end + 1);
        // Trimming also takes off the carriage return that a CRLF playlist leaves at the end of
        // each line.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
            line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        // PLS: "File1=address"; M3U: the address alone.
        if (StartsWithNoCase(line, "file")) {
            // Only the first equals sign counts, so one inside the address's own query is kept.
            // Other lines, such as "Title1=..." or an M3U comment, simply fail the address test
            // below.
            std::size_t equals = line.find('=');
            if (equals != std::string_view::npos)
                line.remove_prefix(equals + 1);
        }
        if (IsStreamAddress(line))
            return std::string(line);
    }
    return {};
}

// Types are compared as prefixes, so "audio/x-mpegurl; charset=utf-8" still matches. The list must
// be tried before the general "audio/" test, since four of its entries begin that way too.
bool IsPlaylistResponse(std::string_view contentType, std::string_view url) {
    for (std::string_view type : {"audio/x-scpls", "audio/scpls", "application/pls",
                                  "audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl"})
        if (StartsWithNoCase(contentType, type))
            return true;
    if (StartsWithNoCase(contentType, "audio/"))
        return false;
    // The query and fragment are cut off first, so that "list.pls?id=3" still ends in ".pls".
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() &&
               StartsWithNoCase(path.substr(path.size() - suffix.size()), suffix);
    };
    return endsWith(".pls") || endsWith(".m3u");
}

// The serial check and the write share one hold of the engine lock, so the request cannot be
// replaced between them and get the old stream's name.
static void PublishStation(StreamFetch& fetch) {
    std::lock_guard guard(fetch.engine->lock);
    if (IsCurrent(*fetch.engine, fetch.serial))
        fetch.engine->stationName = fetch.stationName;
}

// Repeats are dropped by comparing with lastTitle, which starts empty, so an empty first title is
// ignored. A later empty title does clear the engine's one, but adds no line to the title file.
// The recorder is called after the engine lock is released, so its file write does not hold that
// lock.
static void PublishTitle(StreamFetch& fetch, const std::string& title) {
    if (title == fetch.lastTitle)
        return;
    fetch.lastTitle = title;
    {
        std::lock_guard guard(fetch.engine->lock);
        if (!IsCurrent(*fetch.engine, fetch.serial))
            return;
        fetch.engine->streamTitle = title;
    }
    VORN_LOG(1, "title: %s", title.c_str());
    if (!title.empty())
        RecorderAppendTitle(fetch.engine->recorder, title);
}

// The status line ("HTTP/1.1 200 OK", "ICY 200 OK") begins each response of
// a redirect chain; only the last response's headers count.
static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& fetch = *static_cast<StreamFetch*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    std::string value;
    if (line.substr(0, 5) == "HTTP/" || line.substr(0, 4) == "ICY ") {
        // Without this reset, a metadata interval sent with a redirect would be applied to a final
        // response that names none, and audio would be taken for metadata.
        fetch.metaint = 0;
        fetch.stationName.clear();
        fetch.contentType.clear();
    } else if (MatchHeader(line, "content-type", value)) {
        fetch.contentType = value;
    } else if (MatchHeader(line, "icy-metaint", value)) {
        fetch.metaint = ParseMetaint(value);
    } else if (MatchHeader(line, "icy-name", value)) {
        fetch.stationName = value.substr(0, 1024);
    } else if (line == "\r\n" || line == "\n") {
        // The blank line ends one response's headers. A redirect's 3xx code publishes nothing,
        // while a 2xx response without icy-name publishes an empty name, which replaces the
        // previous station's.
        long code = 0;
        curl_easy_getinfo(static_cast<CURL*>(fetch.easy), CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200 && code < 300)
            PublishStation(fetch);
    }
    return length;
}

// Returning a count other than the one received makes libcurl end the transfer; the returns of 0
// here rely on that.
static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& fetch = *static_cast<StreamFetch*>(user);
    std::size_t length = size * count;
    if (fetch.stop.load())
        return 0;
    if (!fetch.bodyStarted) {
        fetch.bodyStarted = true;
        char* url = nullptr;
        // This is the address after redirects, so the .pls or .m3u ending is judged on the one
        // that really answered.
        curl_easy_getinfo(static_cast<CURL*>(fetch.easy), CURLINFO_EFFECTIVE_URL, &url);
        fetch.isPlaylist = IsPlaylistResponse(fetch.contentType, url ? url : "");
        IcyReset(fetch.demux, fetch.isPlaylist ? 0 : fetch.metaint);
        VORN_LOG(1, "%s begins (metaint %zu)", fetch.isPlaylist ? "playlist" : "stream body",
                 fetch.metaint);
    }
    if (fetch.isPlaylist) {
        // The piece that would pass the limit is dropped whole and the transfer ends, but RunFetch
        // still searches the text gathered before it.
        if (fetch.playlistText.size() + length > kMaxPlaylistBytes)
            return 0;
        fetch.playlistText.append(data, length);
        return length;
    }
    bool ok = IcyFeed(
        fetch.demux, data, length,
        [&](const char* audio, std::size_t audioSize) {
            // A stream being replaced adds nothing more to a recording.
            if (fetch.stop.load())
                return false;
            RecorderWriteAudio(fetch.engine->recorder, audio, audioSize);
            return FeedPush(fetch.buffer, audio, audioSize);
        },
        [&](std::string_view block) {
            if (auto title = ParseStreamTitle(block))
                PublishTitle(fetch, *title);
        });
    return ok ? length : 0;
}

// A nonzero result aborts the transfer. libcurl calls this even while no data arrives, when OnBody
// would not get to see the stop flag.
static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<StreamFetch*>(user)->stop.load() ? 1 : 0;
}

static void Transfer(StreamFetch* fetch) {
    auto* multi = static_cast<CURLM*>(fetch->multi);
    while (!fetch->stop.load()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK || running == 0)
            break;
        // Sleeps until there is socket activity, a wakeup or one second has passed. A wakeup sent
        // just before the call is not lost: it makes this poll return at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE)
            VORN_LOG(1, "transfer ended: %s %s", curl_easy_strerror(message->data.result),
                     fetch->errorText);
}

// Fetches the address; a playlist that came instead of audio is followed to
// the first stream it names.
static void RunFetch(StreamFetch* fetch) {
    auto* multi = static_cast<CURLM*>(fetch->multi);
    auto* easy = static_cast<CURL*>(fetch->easy);
    for (;;) {
        Transfer(fetch);
        // With a limit of 3, the first address and up to three followed ones are fetched; a
        // playlist in the fourth response ends the fetch.
        if (fetch->stop.load() || !fetch->isPlaylist || fetch->playlistHops >= kMaxPlaylistHops)
            break;
        std::string next = FirstStreamAddress(fetch->playlistText);
        if (next.empty())
            break;
        VORN_LOG(1, "playlist names %s", next.c_str());
        ++fetch->playlistHops;
        fetch->url = next;
        // These resets let OnBody classify the next response afresh. Playlist text left over would
        // count towards the size limit and offer its old address again.
        fetch->bodyStarted = false;
        fetch->isPlaylist = false;
        fetch->playlistText.clear();
        // A finished handle must leave the multi handle and be added again before it will run
        // another transfer.
        curl_multi_remove_handle(multi, easy);
        curl_easy_setopt(easy, CURLOPT_URL, fetch->url.c_str());
        curl_multi_add_handle(multi, easy);
    }
    // Reached on every way out of the loop, so the buffer is marked as ended after a failure or a
    // stop as well.
    FeedEnd(fetch->buffer);
}

// The caller owns the result and gives it back through StreamFetchFinish. The engine must outlive
// it, as the network thread keeps using the pointer. The thread is started last, once the handles
// are fully set up.
StreamFetch* StreamFetchStart(Engine& engine, std::uint64_t serial, std::string_view url) {
    auto* fetch = new StreamFetch;
    fetch->engine = &engine;
    fetch->serial = serial;
    fetch->url = std::string(url);
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    fetch->easy = easy;
    fetch->multi = multi;
    if (!easy || !multi) {
        StreamFetchFinish(fetch);
        return nullptr;
    }
    // libcurl does not copy these lists, so they must outlive each handle that uses them. They are
    // built once, shared by all fetches and not freed.
    static curl_slist* const kHeaders = curl_slist_append(nullptr, "Icy-MetaData: 1");
    static curl_slist* const kAliases = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(easy, CURLOPT_URL, fetch->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, kHeaders);
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, kAliases);
    // A response of 400 or above fails the transfer, so an error page is not fed to the decoder as
    // audio.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which do not work well with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 15L);
    // A server that sends nothing for half a minute has gone.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "vorn/0.8");
    if (!engine.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, engine.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, fetch->errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, fetch);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, fetch);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, fetch);
    // Progress calls are off by default; without this line OnProgress would not run.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_multi_add_handle(multi, easy);
    fetch->thread = std::thread(RunFetch, fetch);
    return fetch;
}

void StreamFetchInterrupt(StreamFetch& fetch) {
    // The flag is set before the wake-ups, so that a network thread roused by them finds it
    // already set.
    fetch.stop.store(true);
    FeedInterrupt(fetch.buffer);
    if (fetch.multi)
        curl_multi_wakeup(static_cast<CURLM*>(fetch.multi));
}

// Also cleans up a fetch that StreamFetchStart set up only in part, hence the null and joinable
// checks. The join comes first because RunFetch uses both handles, and the delete last because the
// easy handle points into the struct. The network thread must not call this, as it cannot join
// itself.
void StreamFetchFinish(StreamFetch* fetch) {
    if (!fetch)
        return;
    StreamFetchInterrupt(*fetch);
    if (fetch->thread.joinable())
        fetch->thread.join();
    auto* multi = static_cast<CURLM*>(fetch->multi);
    auto* easy = static_cast<CURL*>(fetch->easy);
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    delete fetch;
}
