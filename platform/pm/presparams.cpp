// Presentation parameters stored per window, with inheritance along the
// parent chain, and PM font strings ("size.Face") mapped to installed fonts.
#include "platform/dos/text_copy.h"
#include "platform/pm/fonts.h"

#include "platform/pm/pm_internal.h"
#include "platform/pm/pmgpi.h"
#include "platform/pm/widgets.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Keeps colours, fonts and other values as raw bytes on the windows, finds them by walking from a
// window up through its parents, and turns font texts into Qt fonts. A change is stored under the
// layer's lock and announced after its release, down the tree as far as the value is inherited.
// Window fonts and colours are read through the same inheriting query, with a default when nothing
// is found. Resolved fonts sit in a cache with a lock of its own.
const std::vector<BYTE>* Lookup(const Window& w, ULONG id) {
    for (const auto& [key, value] : w.presParams)
        if (key == id)
            return &value;
    return nullptr;
}

// Tells the window and its inheriting descendants that `id` changed.
void Announce(HWND hwnd, ULONG id, bool start) {
    // A copy of the child list, because handlers may create or destroy windows while the messages
    // go out; a child gone by then is not found and is skipped.
    std::vector<HWND> children;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        // A descendant with its own value does not see the change, and neither do the windows
        // below it, so the walk stops there. The window that was changed is exempt, as after a set
        // it holds the value itself.
        if (!w || (!start && Lookup(*w, id)))
            return;
        children = w->children;
    }
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
    RepaintWidget(hwnd);
    for (HWND child : children)
        Announce(child, id, false);
}

bool FontInstalled(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value) {
    if (!value && size)
        return FALSE;
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        // The size is checked before the copy is made. A null value of size 0 stores an empty
        // entry, which still hides the parent's value from this window and those below it.
        if (!w || size > 4096)
            return FALSE;
        const BYTE* bytes = static_cast<const BYTE*>(value);
        std::vector<BYTE> stored(bytes, bytes + size);
        auto it = std::find_if(w->presParams.begin(), w->presParams.end(),
                               [&](const auto& entry) { return entry.first == id; });
        if (it == w->presParams.end())
            w->presParams.emplace_back(id, std::move(stored));
        else
            it->second = std::move(stored);
    }
    Announce(hwnd, id, true);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    {
        std::lock_guard guard(Pm().lock);
        Window* w = FindWindow(hwnd);
        if (!w)
            return FALSE;
        auto before = w->presParams.size();
        std::erase_if(w->presParams, [&](const auto& entry) { return entry.first == id; });
        if (before == w->presParams.size())
            return FALSE;
    }
    Announce(hwnd, id, true);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG foundId, ULONG size, PVOID value,
                        ULONG options) {
    if (foundId)
        *foundId = 0;
    std::lock_guard guard(Pm().lock);
    for (Window* w = FindWindow(hwnd); w; w = FindWindow(w->parent)) {
        // Both ids are tried on one window before its parent, so id2 on the window wins over id1
        // on the parent.
        for (ULONG id : {id1, id2}) {
            if (!id)
                continue;
            const std::vector<BYTE>* found = Lookup(*w, id);
            if (!found)
                continue;
            // A longer value is cut to the buffer. An empty value returns 0 like a missing one;
            // foundId tells them apart.
            ULONG n = std::min<ULONG>(size, static_cast<ULONG>(found->size()));
            if (value && n)
                std::memcpy(value, found->data(), n);
            if (foundId)
                *foundId = id;
            return n;
        }
        if (options & QPF_NOINHERIT)
            break;
    }
    return 0;
}

namespace {

QFont ResolveNameSize(const char* nameSize) {
    QString given = QString::fromUtf8(nameSize ? nameSize : "");
    // Splits at the first dot: "10.Courier Bold" gives 10 points and, with the suffix cut off,
    // "Courier" in bold, shown as Monospace. A text without a dot is taken as a face, and a size
    // that is missing, not a number or outside 1 to 200 becomes 9.
    int dot = given.indexOf('.');
    bool ok = false;
    int points = dot > 0 ? given.left(dot).toInt(&ok) : 0;
    if (!ok || points <= 0 || points > 200)
        points = 9;
    QString face = dot >= 0 ? given.mid(dot + 1).trimmed() : given.trimmed();
    bool bold = false;
    for (const char* suffix : {" Bold", ".Bold"})
        if (face.endsWith(suffix, Qt::CaseInsensitive)) {
            bold = true;
            face.chop(static_cast<int>(std::strlen(suffix)));
        }
    QFont font;
    QString lower = face.toLower();
    if (lower == "tms rmn" || lower == "times new roman" || lower.startsWith("times")) {
        font.setFamily("Serif");
        font.setStyleHint(QFont::Serif);
    } else if (lower.startsWith("courier") || lower == "system vio" ||
               lower == "system monospaced") {
        font.setFamily("Monospace");
        font.setStyleHint(QFont::Monospace);
    } else if (!face.isEmpty() && lower != "helv" && lower != "helvetica" &&
               lower != "system proportional" && FontInstalled(face)) {
        font.setFamily(face);
    } else {
        font.setFamily("Sans Serif");
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Resolved fonts by their "size.Face" text: resolving asks the font database
// for its whole family list, and every presentation space needs a font. The
// cache is emptied when the installed fonts change.
struct FontCache {
    std::mutex lock;
    std::unordered_map<std::string, QFont> fonts;
    bool watching{false};
};

FontCache& Fonts() {
    static FontCache cache;
    return cache;
}

// Caller holds cache.lock. Connects once, and not before the application object exists, as that
// object sends the signal.
void WatchFontDatabase(FontCache& cache) {
    if (cache.watching || !qGuiApp)
        return;
    cache.watching = true;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
        std::lock_guard guard(Fonts().lock);
        Fonts().fonts.clear();
    });
}

} // namespace

QFont FontFromNameSize(const char* nameSize) {
    // A handful of font texts are in use; the bound only keeps bad input small.
    constexpr std::size_t kMostFonts = 64;
    std::string key = nameSize ? nameSize : "";
    FontCache& cache = Fonts();
    {
        std::lock_guard guard(cache.lock);
        WatchFontDatabase(cache);
        // Without an application nothing would empty the cache, so the font is resolved but not
        // stored.
        if (!cache.watching)
            return ResolveNameSize(key.c_str());
        if (auto found = cache.fonts.find(key); found != cache.fonts.end())
            return found->second;
    }
    // Resolved without the lock, so other threads can use the cache meanwhile. Two threads may
    // resolve the same text; emplace keeps the first result.
    QFont font = ResolveNameSize(key.c_str());
    std::lock_guard guard(cache.lock);
    if (cache.fonts.size() >= kMostFonts)
        cache.fonts.clear();
    cache.fonts.emplace(key, font);
    return font;
}

QFont WindowFont(HWND hwnd) {
    char name[128] = {};
    // Asks for one byte less than the zeroed buffer holds, so even a value that was cut ends in a
    // zero.
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof name - 1, name, 0))
        return FontFromNameSize(name);
    return FontFromNameSize("9.WarpSans");
}

LONG WindowColor(HWND hwnd, ULONG id, LONG fallback) {
    LONG rgb = 0;
    if (WinQueryPresParam(hwnd, id, 0, nullptr, sizeof rgb, &rgb, 0) == sizeof rgb)
        return rgb & 0xFFFFFF;
    return fallback;
}

LONG GpiQueryFonts(HPS, ULONG options, PCSZ faceName, PLONG requested, LONG metricsLength,
                   PFONTMETRICS metrics) {
    if (!requested)
        return GPI_ALTERROR;
    QStringList faces;
    if (options & QF_PUBLIC) {
        if (!faceName)
            faces = QFontDatabase::families();
        else if (FontInstalled(QString::fromUtf8(faceName)))
            faces.append(QString::fromUtf8(faceName));
    }
    // With 50 faces and room for 10, 10 are copied, *requested becomes 10 and 40 is returned.
    // Without a usable metrics buffer nothing is copied and the full count is returned.
    LONG wanted = std::max<LONG>(*requested, 0);
    if (!metrics || metricsLength < static_cast<LONG>(sizeof(FONTMETRICS)))
        wanted = 0;
    LONG copied = std::min<LONG>(wanted, static_cast<LONG>(faces.size()));
    for (LONG i = 0; i < copied; ++i) {
        FONTMETRICS record;
        QByteArray name = faces[i].toUtf8();
        CopyTextCut(name.constData(), record.szFacename, sizeof record.szFacename);
        CopyTextCut(name.constData(), record.szFamilyname, sizeof record.szFamilyname);
        metrics[i] = record;
    }
    *requested = copied;
    return static_cast<LONG>(faces.size()) - copied;
}
