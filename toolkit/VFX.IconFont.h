#pragma once
// The icon font. The programs name their icons by code points of the Windows icon font
// ("Segoe Fluent Icons"); on this platform they are drawn with "Material Icons"
// (fonts-material-design-icons-iconfont) through one mapping table. An unmapped code point
// draws nothing.

#include <QString>

// Family name of the icon font in use.
QString IconFontFamily();
// The Material glyph for a Segoe code point, or 0 when there is none.
char32_t MapIconCodePoint(char32_t SegoeCodePoint);
// A string of Segoe glyphs turned into the glyphs to draw; unmapped ones are dropped, characters
// outside the icon font's private-use area are kept.
QString MapIconText(const QString &SegoeText);
// One Segoe glyph as text (as the windows' descriptions write icons), e.g. IconGlyph(0xE8C8).
QString IconGlyph(char32_t SegoeCodePoint);
