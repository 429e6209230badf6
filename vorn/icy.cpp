// ICY metadata: a small state machine over the stream body, and the parsing
// of the texts it carries.
#include "vorn/icy.h"

#include <algorithm>
#include <cctype>

// Needed before each new stream, since the counters carry over from one IcyFeed call to the next.
// The old bytes in meta may stay, as metaFill marks how many count.
void IcyReset(IcyDemux& demux, std::size_t metaint) {
    demux.metaint = metaint;
    demux.audioLeft = metaint;
    demux.metaLeft = 0;
    demux.inMeta = false;
    demux.metaFill = 0;
}

bool IcyFeed(IcyDemux& demux, const char* data, std::size_t size,
             const std::function<bool(const char*, std::size_t)>& onAudio,
             const std::function<void(std::string_view)>& onMeta) {
    if (demux.metaint == 0)
        return size == 0 || onAudio(data, size);
    // Pieces may be cut anywhere, even inside a metadata block. With metaint 8192, a piece of
    // 10000 bytes may give 8192 of audio, a length byte of 3, 48 of metadata and 1759 of audio,
    // leaving audioLeft at 6433.
    while (size > 0) {
        if (demux.inMeta) {
            // A length byte announces at most 255 * 16 bytes, exactly the size of meta, so the
            // copy always fits.
            std::size_t take = std::min(size, demux.metaLeft);
            std::copy_n(data, take, demux.meta.data() + demux.metaFill);
            demux.metaFill += take;
            demux.metaLeft -= take;
            data += take;
            size -= take;
            if (demux.metaLeft == 0) {
                // The view points into meta, which the next block overwrites, so onMeta must copy
                // what it wants to keep.
                onMeta(std::string_view(demux.meta.data(), demux.metaFill));
                demux.inMeta = false;
                demux.metaFill = 0;
                demux.audioLeft = demux.metaint;
            }
        } else if (demux.audioLeft == 0) {
            // The length byte: blocks of 16 bytes, 0 = no metadata this time.
            demux.metaLeft = static_cast<unsigned char>(*data) * 16u;
            ++data;
            --size;
            if (demux.metaLeft > 0)
                demux.inMeta = true;
            else
                demux.audioLeft = demux.metaint;
        } else {
            std::size_t take = std::min(size, demux.audioLeft);
            // A refused run is not counted off, so the demux needs an IcyReset before it is used
            // again.
            if (!onAudio(data, take))
                return false;
            demux.audioLeft -= take;
            data += take;
            size -= take;
        }
    }
    return true;
}

std::optional<std::string> ParseStreamTitle(std::string_view block) {
    // Blocks are padded with zero bytes to a multiple of 16; the text ends at the first.
    block = block.substr(0, block.find('\0'));
    constexpr std::string_view kKey = "StreamTitle='";
    std::size_t start = block.find(kKey);
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = block.substr(start + kKey.size());
    // Searching for the pair keeps inner apostrophes: StreamTitle='Don't Stop'; gives Don't Stop.
    // A title of no characters gives an empty string, not an empty optional.
    std::size_t end = rest.find("';");
    if (end == std::string_view::npos)
        end = rest.rfind('\'');
    if (end == std::string_view::npos)
        end = rest.size();
    return std::string(rest.substr(0, end));
}

std::size_t ParseMetaint(std::string_view value) {
    // Nine digits at most keep the sum below within 32 bits.
    if (value.empty() || value.size() > 9)
        return 0;
    std::size_t result = 0;
    for (char c : value) {
        // Signs and blanks are refused too, so the value has to arrive trimmed, as MatchHeader
        // delivers it.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
        result = result * 10 + static_cast<std::size_t>(c - '0');
    }
    // Real servers use 8192 to 32768; more than 1 MiB is not a stream we trust.
    return result <= (1u << 20) ? result : 0;
}

// The casts matter, because isspace is undefined for negative char values.
static std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The colon must follow the name directly. On false, value is left untouched; on true it may be
// empty.
bool MatchHeader(std::string_view line, std::string_view name, std::string& value) {
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    value = std::string(Trim(line.substr(name.size() + 1)));
    return true;
}
