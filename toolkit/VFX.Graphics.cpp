/*
 * Turns Windows-style font sizes into pixel-sized QFonts, breaks and shortens text to a width, and
 * draws it in a rectangle. DrawTextInRect and MeasureTextRect both go through Prepare, so they
 * agree on the layout. Prepare applies the margin, turns Auto into WordWrap when the text is too
 * wide, wraps with WrapTextLines and works out where the line block starts vertically. Wrapped
 * lines are each trimmed by TrimTextToWidth and drawn as single lines; unwrapped text is trimmed
 * once and Qt aligns it. The rounded-rectangle helpers halve the corner ellipse size into a radius
 * and clamp it to the rectangle.
 */
#include "VFX.Graphics.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QString DefaultFormFontFamily()
{
    // Without a GUI application the fallback is returned and nothing is cached, so the static
    // below is filled by the first call made while one exists.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("DejaVu Sans"); // no font database without a GUI application
    static const QString family = [] {
        const QString f = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return f.isEmpty() ? QStringLiteral("DejaVu Sans") : f;
    }();
    return family;
}

QFont FontFromHeight(const QString &Family, int Height, bool Bold)
{
    QFont f(Family);
    // Segoe UI's cell is 2724/2048 of its em.
    const int px = Height > 0 ? std::max(1, int(std::lround(Height * 2048.0 / 2724.0))) : std::max(1, -Height);
    f.setPixelSize(px);
    f.setBold(Bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont FontFromPoints(const QString &Family, double Points, bool Bold)
{
    QFont f(Family);
    // At 96 dpi, 9 points gives 12 px and 8 points gives 10.67, rounded to 11 px.
    f.setPixelSize(std::max(1, int(std::lround(Points * 96.0 / 72.0))));
    f.setBold(Bold);
    return f;
}

QStringList WrapTextLines(const QString &Text, int Width, const QFontMetrics &Metrics)
{
    QString t = Text;
    // Each "\n\r" pair is collapsed first so that it makes one break rather than two. Lone line
    // feeds then become "\r", so only one break marker has to be handled.
    t.replace(QStringLiteral("\n\r"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList blanks = t.split(QLatin1Char(' '));
    QStringList words;
    for (int i = 0; i < blanks.size(); ++i) {
        QString w = blanks[i];
        // Each blank is reattached to the piece before it. Runs of blanks leave empty pieces that
        // become lone " " words, so "a  b" splits into "a ", " " and "b".
        if (i < blanks.size() - 1)
            w += QLatin1Char(' ');
        // Each carriage return stands alone.
        int start = 0;
        for (int p = w.indexOf(QLatin1Char('\r')); p >= 0; p = w.indexOf(QLatin1Char('\r'), start)) {
            if (p > start)
                words << w.mid(start, p - start);
            words << QStringLiteral("\r");
            start = p + 1;
        }
        if (start < w.size())
            words << w.mid(start);
    }
    // The list starts with one empty line, so empty text yields one empty line and a leading break
    // yields a blank first line.
    QStringList lines{QString()};
    int running = 0;
    for (const QString &w : words) {
        if (w == QLatin1String("\r")) {
            lines << QString();
            running = 0;
            continue;
        }
        const int ww = Metrics.horizontalAdvance(w);
        // A word wider than the line goes on a line of its own; an empty line is never left
        // behind for it (a label whose first word is too wide would start with a blank line).
        if (running + ww > Width && !lines.last().isEmpty()) {
            lines << QString();
            running = 0;
        }
        // A word is never split, so a single overlong word makes its line wider than Width.
        lines.last() += w;
        running += ww;
    }
    return lines;
}

namespace {

const QString Dots = QStringLiteral("...");

// The longest beginning of Text (at most Limit characters, never splitting a surrogate pair)
// that fits Width together with Suffix.
QString FittingHead(const QString &Text, int Limit, const QString &Suffix, int Width, const QFontMetrics &fm)
{
    int lo = 0, hi = std::min(Limit, int(Text.size()));
    while (lo < hi) { // binary search: widths grow with length
        // The midpoint is rounded up so that lo = mid always moves the search on. With lo = 2 and
        // hi = 3, mid is 3, not 2.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(Text.left(mid) + Suffix) <= Width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Backs off one character so that a high surrogate is never left without its low half.
    if (lo > 0 && lo < Text.size() && Text[lo - 1].isHighSurrogate())
        --lo;
    return Text.left(lo);
}

QString TrimEnd(const QString &Text, int Width, const QFontMetrics &fm)
{
    // If not even one character fits, the result is the bare "...", which may itself be wider than
    // Width.
    QString head = FittingHead(Text, Text.size(), Dots, Width, fm);
    while (head.endsWith(QLatin1Char(' ')))
        head.chop(1);
    return head + Dots;
}

QString TrimWord(const QString &Text, int Width, const QFontMetrics &fm)
{
    // The whole words that fit before the dots; a first word that does not fit is cut.
    QString best;
    // A text that starts with a blank finds it at index 0, which ends the loop at once and falls
    // back to TrimEnd. The search also stops at the first head that is too wide, because longer
    // heads are never narrower.
    for (int p = Text.indexOf(QLatin1Char(' ')); p > 0; p = Text.indexOf(QLatin1Char(' '), p + 1)) {
        const QString head = Text.left(p).trimmed();
        if (fm.horizontalAdvance(head + Dots) > Width)
            break;
        best = head;
    }
    return best.isEmpty() ? TrimEnd(Text, Width, fm) : best + Dots;
}

QString TrimPath(const QString &Text, int Width, const QFontMetrics &fm)
{
    // Keeps the last component (the file name) and as much of the beginning as fits.
    const int sep = std::max(Text.lastIndexOf(QLatin1Char('/')), Text.lastIndexOf(QLatin1Char('\\')));
    if (sep < 0)
        return TrimEnd(Text, Width, fm);
    // The tail keeps its separator. For "C:\dir\file.txt", tail is "\file.txt" and a narrow result
    // reads "C:\d...\file.txt".
    const QString tail = Text.mid(sep);
    if (fm.horizontalAdvance(Dots + tail) > Width)
        return TrimEnd(Dots + tail, Width, fm);
    return FittingHead(Text, sep, Dots + tail, Width, fm) + Dots + tail;
}

} // namespace

QString TrimTextToWidth(const QString &Text, int Width, FXTextFlags Flags, const QFontMetrics &Metrics)
{
    // Only TrimPath, TrimWord and TrimCutoff shorten text; the other trimming flags return it
    // unchanged. When several are set, TrimPath wins over TrimWord, and TrimWord wins over the
    // plain cut.
    if (!(Flags & (FXTextFlag::TrimPath | FXTextFlag::TrimWord | FXTextFlag::TrimCutoff)) ||
        Metrics.horizontalAdvance(Text) <= Width)
        return Text;
    if (Flags & FXTextFlag::TrimPath)
        return TrimPath(Text, Width, Metrics);
    if (Flags & FXTextFlag::TrimWord)
        return TrimWord(Text, Width, Metrics);
    return TrimEnd(Text, Width, Metrics);
}

int LineHeight(const QString &Line, const QFontMetrics &Metrics)
{
    const int h = Line.isEmpty() ? 0 : Metrics.height();
    // Every line, empty or not, takes the font's full height, so blank lines from consecutive
    // breaks still take up room.
    return h ? h : Metrics.height(); // "|" has the font's full line height
}

namespace {

int HorizontalAlign(FXTextFlags f)
{
    // Center wins over Right; Left is never tested, because it is the default.
    if (f & FXTextFlag::Center)
        return Qt::AlignHCenter;
    if (f & FXTextFlag::Right)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Lines, BlockHeight and Top are filled only when wrapping. Flags may carry a WordWrap that Auto
// added.
struct Prepared
{
    QRect Rect;
    FXTextFlags Flags;
    QStringList Lines;
    int BlockHeight = 0;
    int Top = 0;
};

Prepared Prepare(const QFontMetrics &fm, QRect r, const QString &text, FXTextFlags flags, int margin)
{
    Prepared p;
    if (margin != 0)
        r.adjust(margin, margin, -margin, -margin);
    if ((flags & FXTextFlag::Auto) && fm.horizontalAdvance(text) > r.width())
        flags |= FXTextFlag::WordWrap;
    p.Rect = r;
    p.Flags = flags;
    if (flags & FXTextFlag::WordWrap) {
        p.Lines = WrapTextLines(text, r.width(), fm);
        for (const QString &l : p.Lines)
            p.BlockHeight += LineHeight(l, fm);
        p.Top = r.top();
        if (flags & FXTextFlag::VerticalCenter)
            p.Top += int(std::nearbyint(r.height() / 2.0 - p.BlockHeight / 2.0));
        else if (flags & FXTextFlag::Bottom)
            p.Top += r.height() - p.BlockHeight;
    }
    return p;
}

} // namespace

void DrawTextInRect(QPainter &Canvas, QRect Rect, const QString &Text, FXTextFlags Flags, int Margin)
{
    // MeasureTextRect has no such early return, so it still lays out empty text.
    if (Text.isEmpty())
        return;
    const QFontMetrics fm(Canvas.font());
    const Prepared p = Prepare(fm, Rect, Text, Flags, Margin);
    int common = HorizontalAlign(p.Flags);
    if (p.Flags & FXTextFlag::NoClip)
        common |= Qt::TextDontClip;
    if (p.Flags & FXTextFlag::ShowAccelChar)
        common |= Qt::TextShowMnemonic;
    if (p.Flags & FXTextFlag::WordWrap) {
        int y = p.Top;
        for (const QString &line : p.Lines) {
            const int h = LineHeight(line, fm);
            QString shown = line;
            // Blanks carried over by wrapping are dropped so they don't shift right or centred
            // lines or trigger trimming.
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            shown = TrimTextToWidth(shown, p.Rect.width(), p.Flags, fm);
            // AlignTop is used because Prepare has already placed each line vertically; every line
            // gets its own rect of its line height.
            Canvas.drawText(QRect(p.Rect.left(), y, p.Rect.width(), h),
                            common | Qt::AlignTop | Qt::TextSingleLine, shown);
            y += h;
        }
        return;
    }
    int v = Qt::AlignTop;
    if (p.Flags & FXTextFlag::VerticalCenter)
        v = Qt::AlignVCenter;
    else if (p.Flags & FXTextFlag::Bottom)
        v = Qt::AlignBottom;
    const QString shown = TrimTextToWidth(Text, p.Rect.width(), p.Flags, fm);
    Canvas.drawText(p.Rect, common | v | Qt::TextSingleLine, shown);
}

QRect MeasureTextRect(const QFont &Font, QRect Rect, const QString &Text, FXTextFlags Flags, int Margin)
{
    const QFontMetrics fm(Font);
    const Prepared p = Prepare(fm, Rect, Text, Flags, Margin);
    if (p.Flags & FXTextFlag::WordWrap)
        return QRect(QPoint(p.Rect.left(), p.Top), QPoint(p.Rect.right(), p.Top + p.BlockHeight - 1));
    return p.Rect;
}

void FillRoundRect(QPainter &Canvas, const QRectF &Rect, double Roundness, const QColor &Color)
{
    const double Radius = Roundness / 2;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Color);
    // Half of Roundness is clamped to half the shorter side, so a large value turns the rect into
    // a pill. A Roundness of 5 gives a radius of 2.5.
    const double r = std::max(0.0, std::min({Radius, Rect.width() / 2, Rect.height() / 2}));
    Canvas.drawRoundedRect(Rect, r, r);
    Canvas.restore();
}

void StrokeRoundRect(QPainter &Canvas, const QRectF &Rect, double Roundness, const QColor &Color, double PenWidth)
{
    const double Radius = Roundness / 2;
    // A zero or negative pen width draws nothing.
    if (PenWidth <= 0)
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing);
    QPen pen(Color, PenWidth);
    Canvas.setPen(pen);
    Canvas.setBrush(Qt::NoBrush);
    // Keep the stroke inside the rectangle.
    const QRectF r = Rect.adjusted(PenWidth / 2, PenWidth / 2, -PenWidth / 2, -PenWidth / 2);
    // The radius shrinks by half the pen so the stroke's outer curve follows the fill's. A
    // Roundness of 5 with a pen of 2 gives a radius of 2.5 - 1 = 1.5.
    const double rad = std::max(0.0, std::min({Radius - PenWidth / 2, r.width() / 2, r.height() / 2}));
    Canvas.drawRoundedRect(r, rad, rad);
    Canvas.restore();
}
