#pragma once
// Shared drawing rules: fonts by Windows height, the toolkit's free-text drawing (DrawTextInRect
// with FXTextFlags, line breaking by WrapTextLines) and a few painter helpers.

#include <QFlags>
#include <QRect>
#include <QString>
#include <QStringList>

class QColor;
class QFont;
class QFontMetrics;
class QPainter;

enum class FXTextFlag : unsigned {
    WordWrap = 1u << 0, Top = 1u << 1, VerticalCenter = 1u << 2, Bottom = 1u << 3,
    Left = 1u << 4, Center = 1u << 5, Right = 1u << 6, Auto = 1u << 7, NoClip = 1u << 8,
    HotkeyChars = 1u << 9, ShowAccelChar = 1u << 10, TrimCutoff = 1u << 11, TrimDots = 1u << 12,
    TrimCharacter = 1u << 13, TrimWord = 1u << 14, TrimPath = 1u << 15,
};
Q_DECLARE_FLAGS(FXTextFlags, FXTextFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FXTextFlags)

// The desktop's default sans-serif family (stands in for "Segoe UI").
QString DefaultFormFontFamily();
// A font from a Windows font height: > 0 is the cell height, < 0 the character (em) height, in
// pixels. Cell heights convert with the proportions of the font the layouts were designed for,
// so a 22 high form font stays as large as on the original desktop.
QFont FontFromHeight(const QString &Family, int Height, bool Bold = false);
// A font of a point size at 96 dpi (pixel sized, so tests do not depend on the screen).
QFont FontFromPoints(const QString &Family, double Points, bool Bold = false);

// Splits text into lines no wider than Width (see the toolkit's line-breaking rule): blanks stay
// with the word before them, carriage returns and line feeds break lines, a word wider than the
// line stands alone on its line.
QStringList WrapTextLines(const QString &Text, int Width, const QFontMetrics &Metrics);
// Text shortened with "..." to fit Width by the trimming flags: TrimPath keeps the last path
// component and cuts the beginning before it, TrimWord ends after the last whole word that fits,
// TrimCutoff after the last character that fits. Text that fits, or no trimming flag, comes back
// unchanged.
QString TrimTextToWidth(const QString &Text, int Width, FXTextFlags Flags, const QFontMetrics &Metrics);
// Height of a line, or of "|" for an empty line.
int LineHeight(const QString &Line, const QFontMetrics &Metrics);
// Draws free text in the painter's current font and pen.
void DrawTextInRect(QPainter &Canvas, QRect Rect, const QString &Text, FXTextFlags Flags, int Margin = 0);
// The rectangle DrawTextInRect would fill.
QRect MeasureTextRect(const QFont &Font, QRect Rect, const QString &Text, FXTextFlags Flags, int Margin = 0);

// Anti-aliased rounded rectangles. Roundness is the corner ellipse size, as the Windows drawing
// calls take it: the corner radius is half of it.
void FillRoundRect(QPainter &Canvas, const QRectF &Rect, double Roundness, const QColor &Color);
void StrokeRoundRect(QPainter &Canvas, const QRectF &Rect, double Roundness, const QColor &Color, double PenWidth);
