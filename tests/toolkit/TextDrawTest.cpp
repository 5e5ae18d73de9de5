// The toolkit's free-text rules: line breaking, trimming with dots, and where DrawTextInRect puts
// the ink for each alignment.
#include "VFX.Graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QFont TestFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    return f;
}

// Box around every non-white pixel; null when nothing was drawn.
QRect InkBox(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage Draw(const QRect &r, const QString &text, FXTextFlags flags, int margin = 0, QSize size = {300, 120})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(TestFont());
    p.setPen(Qt::black);
    DrawTextInRect(p, r, text, flags, margin);
    return img;
}

TEST(TextRules, LineBreakingTable)
{
    const QFontMetrics fm(TestFont());
    const int wide = 10000;
    struct Case
    {
        const char *text;
        int width;
        QStringList lines;
    } cases[] = {
        // Blanks stay with the word before them; the next word that does not fit starts a line.
        {"aaa bbb ccc", fm.horizontalAdvance("aaa bbb "), {"aaa bbb ", "ccc"}},
        {"aaa bbb ccc", wide, {"aaa bbb ccc"}},
        // LF CR, a lone CR and a lone LF are one break each; CR LF is two (an empty line between).
        {"a\n\rb", wide, {"a", "b"}},
        {"a\rb", wide, {"a", "b"}},
        {"a\nb", wide, {"a", "b"}},
        {"a\r\nb", wide, {"a", "", "b"}},
        {"a b\r\rc", wide, {"a b", "", "c"}},
        // A word wider than the line stands alone, with no blank line before it.
        {"Overlongword x", fm.horizontalAdvance("x "), {"Overlongword ", "x"}},
        {"x Overlongword y", fm.horizontalAdvance("x "), {"x ", "Overlongword ", "y"}},
        {"a\nOverlongword", fm.horizontalAdvance("a"), {"a", "Overlongword"}},
        {"", wide, {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WrapTextLines(QString::fromUtf8(c.text), c.width, fm), c.lines) << c.text;
}

TEST(TextRules, TrimmingTable)
{
    const QFontMetrics fm(TestFont());
    auto w = [&](const char *s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    const QString path = QStringLiteral("/home/ana/Music/Album/01 Song.flac");
    struct Case
    {
        FXTextFlags flags;
        QString text;
        int width;
        QString shown;
    } cases[] = {
        {FXTextFlag::TrimCutoff, "Hello World", w("Hello W..."), "Hello W..."},
        // Dots never follow a blank.
        {FXTextFlag::TrimCutoff, "Hello World", w("Hello ..."), "Hello..."},
        {FXTextFlag::TrimWord, "Hello big World", w("Hello big Wo..."), "Hello big..."},
        {FXTextFlag::TrimWord, "Hello big World", w("Hello b..."), "Hello..."},
        // A first word too wide for the box is cut by characters.
        {FXTextFlag::TrimWord, "Unbreakable", w("Unbr..."), "Unbr..."},
        {FXTextFlag::TrimPath, path, w("/home/ana/.../01 Song.flac"), "/home/ana/.../01 Song.flac"},
        {FXTextFlag::TrimPath, path, w("/.../01 Song.flac"), "/.../01 Song.flac"},
        // The file name alone is too wide: it is cut at its end.
        {FXTextFlag::TrimPath, path, w(".../01 S..."), ".../01 S..."},
        {FXTextFlag::TrimPath, "no separators here", w("no separ..."), "no separ..."},
        // Accented text is cut between characters.
        {FXTextFlag::TrimCutoff, QStringLiteral("Árvíztűrő tükörfúrógép"), w("Árvíztűrő..."), "Árvíztűrő..."},
        // Fitting text and text without a trimming flag are left alone.
        {FXTextFlag::TrimCutoff, "Short", w("Short"), "Short"},
        {FXTextFlag::Left, "Hello World", w("Hello"), "Hello World"},
    };
    for (const Case &c : cases) {
        const QString shown = TrimTextToWidth(c.text, c.width, c.flags, fm);
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
        if (shown != c.text) {
            EXPECT_LE(fm.horizontalAdvance(shown), c.width) << c.text.toStdString();
        }
    }
}

TEST(TextRules, InkFollowsTheAlignmentFlags)
{
    const QRect r(20, 10, 260, 100);
    const QString text = QStringLiteral("Hello");
    const int lineH = QFontMetrics(TestFont()).height();
    struct Case
    {
        FXTextFlags flags;
        const char *where; // horizontal: l c r; vertical: t m b
    } cases[] = {
        {FXTextFlag::Left, "lt"},
        {FXTextFlag::Center, "ct"},
        {FXTextFlag::Right, "rt"},
        {FXTextFlag::Left | FXTextFlag::VerticalCenter, "lm"},
        {FXTextFlag::Right | FXTextFlag::Bottom, "rb"},
        {FXTextFlag::WordWrap | FXTextFlag::Center | FXTextFlag::VerticalCenter, "cm"},
        {FXTextFlag::WordWrap | FXTextFlag::Right | FXTextFlag::Bottom, "rb"},
    };
    for (const Case &c : cases) {
        const QRect ink = InkBox(Draw(r, text, c.flags));
        ASSERT_FALSE(ink.isNull()) << c.where;
        const QString tag = QString::fromLatin1(c.where);
        const int cx = ink.center().x(), cy = ink.center().y();
        if (tag[0] == 'l')
            EXPECT_LT(std::abs(ink.left() - r.left()), 4) << c.where;
        else if (tag[0] == 'r')
            EXPECT_LT(std::abs(ink.right() - r.right()), 4) << c.where;
        else
            EXPECT_LT(std::abs(cx - r.center().x()), 4) << c.where;
        if (tag[1] == 't')
            EXPECT_LT(ink.top() - r.top(), lineH / 2) << c.where;
        else if (tag[1] == 'b')
            EXPECT_LT(r.bottom() - ink.bottom(), lineH / 2) << c.where;
        else
            EXPECT_LT(std::abs(cy - r.center().y()), lineH / 3) << c.where;
    }
}

TEST(TextRules, WrappingMarginAndEmptyText)
{
    const QFontMetrics fm(TestFont());
    const int lineH = fm.height();
    const QString text = QStringLiteral("one two three four five six");
    const QRect narrow(10, 10, fm.horizontalAdvance("three four "), 100);

    // Wrapped: several lines, none wider than the box.
    const QRect wrapped = InkBox(Draw(narrow, text, FXTextFlag::WordWrap));
    EXPECT_GT(wrapped.height(), 2 * lineH);
    EXPECT_LE(wrapped.right(), narrow.right() + 1);
    // Auto wraps only what does not fit on one line.
    EXPECT_GT(InkBox(Draw(narrow, text, FXTextFlag::Auto)).height(), 2 * lineH);
    EXPECT_LT(InkBox(Draw(narrow, QStringLiteral("one"), FXTextFlag::Auto)).height(), lineH);
    // Without wrapping and without NoClip the single line is clipped at the box.
    EXPECT_LE(InkBox(Draw(narrow, text, FXTextFlag::Left)).right(), narrow.right());
    // The margin moves the text in on every side.
    const QRect r(20, 20, 200, 80);
    EXPECT_GE(InkBox(Draw(r, QStringLiteral("Hi"), FXTextFlag::Left, 15)).left(), r.left() + 15);
    EXPECT_GE(InkBox(Draw(r, QStringLiteral("Hi"), FXTextFlag::Right | FXTextFlag::Bottom, 15)).right(),
              r.right() - 15 - fm.horizontalAdvance("Hi"));
    EXPECT_LE(InkBox(Draw(r, QStringLiteral("Hi"), FXTextFlag::Right | FXTextFlag::Bottom, 15)).bottom(),
              r.bottom() - 15);
    EXPECT_TRUE(InkBox(Draw(r, QString(), FXTextFlag::WordWrap)).isNull());

    // The measured block: as many lines as the breaking gives, centred in the box.
    const QRect box(0, 0, fm.horizontalAdvance("three four "), 200);
    const int lines = WrapTextLines(text, box.width(), fm).size();
    const QRect m = MeasureTextRect(TestFont(), box, text, FXTextFlag::WordWrap | FXTextFlag::VerticalCenter);
    EXPECT_EQ(m.height(), lines * lineH);
    EXPECT_LE(std::abs((m.top() - box.top()) - (box.bottom() - m.bottom())), 1);
    // An empty line still takes the height of a line.
    EXPECT_EQ(MeasureTextRect(TestFont(), box, QStringLiteral("a\r\nb"), FXTextFlag::WordWrap).height(), 3 * lineH);
}

} // namespace
