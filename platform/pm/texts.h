// Texts are byte strings, as in PM. Shown, they are read as
// UTF-8 when valid and as Windows-1252 otherwise; typed text comes back as
// UTF-8 bytes. Only platform/pm includes this.
#pragma once

#include <QString>
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
QString TextToQString(std::string_view bytes);
std::string QStringToText(const QString& text);
