// The clipboard on QClipboard: bytes to Qt text and back, CR LF to the
// desktop's LF and back. Without a Qt application (no display) a store of
// the layer's own stands in, so the calls keep their meaning.
#include "platform/pm/clipboard.h"

#include "platform/pm/pm_internal.h"
#include "platform/pm/texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <deque>
#include <optional>
#include <string>

namespace {

// Qt-thread state (or the only thread's, without Qt).
struct ClipboardState {
    int openDepth{0};
    std::deque<std::string> fetched;     // handed out by WinQueryClipbrdData, kept until closed
    std::optional<std::string> ownStore; // stands in without a Qt application
};

ClipboardState g_clip;

bool Reachable() {
    const auto& self = Self();
    if (QtAvailable())
        return self->qtThread;
    return self->hmq != 0;
}

bool IsOpen() {
    return Reachable() && g_clip.openDepth > 0;
}

std::optional<std::string> CurrentText() {
    if (!QtAvailable())
        return g_clip.ownStore;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->mimeData() || !clipboard->mimeData()->hasText())
        return std::nullopt;
    QString text = clipboard->text();
    std::string bytes = QStringToText(text);
    // The desktop's LF (and CR LF) become CR LF.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        if (bytes[i] == '\n')
            out += '\r';
        out += bytes[i];
    }
    return out;
}

} // namespace

BOOL WinOpenClipbrd(HAB) {
    if (!Reachable())
        return FALSE;
    ++g_clip.openDepth;
    return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
    if (!IsOpen())
        return FALSE;
    if (--g_clip.openDepth == 0)
        g_clip.fetched.clear();
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
    if (!IsOpen())
        return FALSE;
    g_clip.fetched.clear();
    if (!QtAvailable()) {
        g_clip.ownStore.reset();
        return TRUE;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB, std::uintptr_t data, ULONG format, ULONG) {
    if (!IsOpen() || format != CF_TEXT || !data)
        return FALSE;
    std::string bytes(reinterpret_cast<const char*>(data));
    if (!QtAvailable()) {
        g_clip.ownStore = bytes;
        return TRUE;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return FALSE;
    QString text = TextToQString(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clipboard->setText(text);
    return TRUE;
}

std::uintptr_t WinQueryClipbrdData(HAB, ULONG format) {
    if (!IsOpen() || format != CF_TEXT)
        return 0;
    std::optional<std::string> text = CurrentText();
    if (!text)
        return 0;
    g_clip.fetched.push_back(std::move(*text));
    return reinterpret_cast<std::uintptr_t>(g_clip.fetched.back().c_str());
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG format, PULONG formatInfo) {
    if (!Reachable() || format != CF_TEXT || !CurrentText())
        return FALSE;
    if (formatInfo)
        *formatInfo = CFI_POINTER;
    return TRUE;
}
