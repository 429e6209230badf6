// Profiles: any text either reads as a profile or is refused whole; a profile
// written and read back is the same; and the Prf calls on a hostile profile
// file keep what was written across closing and opening again.
#include "platform/dos/drives.h"
#include "platform/shell/prf.h"
#include "platform/shell/profile_text.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr char kPath[] = "C:\\fuzz.ini";

ProfileApps WithoutEmptyApps(ProfileApps apps) {
    std::erase_if(apps, [](const auto& entry) { return entry.second.empty(); });
    return apps;
}

std::string CText(std::string_view piece) {
    std::string text(piece);
    return text.substr(0, text.find('\0'));
}

// Every name and value the handle reads, as the Prf calls list them.
ProfileApps ReadBack(HINI hini) {
    ProfileApps apps;
    ULONG size = 0;
    FUZZ_CHECK(PrfQueryProfileSize(hini, nullptr, nullptr, &size));
    std::vector<char> names(size);
    ULONG length = size;
    FUZZ_CHECK(PrfQueryProfileData(hini, nullptr, nullptr, names.data(), &length));
    for (const char* app = names.data(); *app; app += std::strlen(app) + 1) {
        FUZZ_CHECK(PrfQueryProfileSize(hini, app, nullptr, &size));
        std::vector<char> keys(size);
        length = size;
        FUZZ_CHECK(PrfQueryProfileData(hini, app, nullptr, keys.data(), &length));
        ProfileKeys& read = apps[app];
        for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
            FUZZ_CHECK(PrfQueryProfileSize(hini, app, key, &size));
            std::string value(size, '\0');
            length = size;
            FUZZ_CHECK(size == 0 || PrfQueryProfileData(hini, app, key, value.data(), &length));
            FUZZ_CHECK(length == size);
            read[key] = value;
        }
    }
    return apps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        SetDriveMap({{'C', FuzzTempDir() + "/drive", "", ""}});
        return true;
    }();
    (void)ready;

    FuzzReader reader(data, size);
    std::string_view text = reader.Next();
    ProfileApps parsed;
    bool readable = ParseProfileText(text, parsed);
    if (!readable)
        FUZZ_CHECK(parsed.empty());
    if (readable) {
        std::string formatted = FormatProfileText(parsed);
        ProfileApps again;
        FUZZ_CHECK(ParseProfileText(formatted, again));
        FUZZ_CHECK(again == WithoutEmptyApps(parsed));
        FUZZ_CHECK(FormatProfileText(again) == formatted);
    }

    // The same text as a profile file, changed through the Prf calls.
    std::string hostPath = FuzzTempDir() + "/drive/fuzz.ini";
    {
        std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
        out << text;
    }
    HINI hini = PrfOpenProfile(0, kPath);
    FUZZ_CHECK((hini != 0) == readable);
    if (!hini)
        return 0;
    ProfileApps model = parsed;
    bool changed = false;
    for (int op = 0; op < 12 && !reader.AtEnd(); ++op) {
        std::string_view head = reader.Next();
        std::uint8_t kind = head.empty() ? 0 : static_cast<std::uint8_t>(head[0]) % 4;
        std::string app = CText(head.substr(head.empty() ? 0 : 1));
        std::string key = CText(reader.Next());
        std::string_view value = reader.Next();
        BOOL done = FALSE;
        switch (kind) {
        case 0:
            done = PrfWriteProfileString(hini, app.c_str(), key.c_str(), CText(value).c_str());
            if (done)
                model[app][key] = CText(value) + '\0';
            break;
        case 1:
            done = PrfWriteProfileData(hini, app.c_str(), key.c_str(), value.data(),
                                       static_cast<ULONG>(value.size()));
            if (done)
                model[app][key] = std::string(value);
            break;
        case 2:
            done = PrfWriteProfileString(hini, app.c_str(), key.c_str(), nullptr);
            if (done && model.count(app))
                model[app].erase(key);
            break;
        default:
            done = PrfWriteProfileString(hini, app.c_str(), nullptr, nullptr);
            if (done)
                model.erase(app);
            break;
        }
        // Only empty names are refused.
        FUZZ_CHECK(done == (!app.empty() && (kind == 3 || !key.empty())));
        changed = changed || done;
    }
    FUZZ_CHECK(PrfCloseProfile(hini));

    hini = PrfOpenProfile(0, kPath);
    FUZZ_CHECK(hini != 0);
    // A write that changed nothing may leave the file as it was, with its
    // applications that hold no keys.
    ProfileApps back = ReadBack(hini);
    if (changed)
        FUZZ_CHECK(WithoutEmptyApps(back) == WithoutEmptyApps(model));
    else
        FUZZ_CHECK(back == parsed);
    FUZZ_CHECK(PrfCloseProfile(hini));
    return 0;
}
