/*
 * Catches exceptions that escape Qt event dispatch in FXApplication::notify and hands them to
 * ReportCurrentException. That function rethrows the active exception to sort it: EAbort is
 * dropped, a std::exception goes to the handler kept in a function-local static, and any other
 * thrown value becomes a runtime_error first. With no handler installed, the text from
 * ExceptionText is written to standard error. ShowErrorBox builds a fixed-size modal dialog whose
 * buttons store their Tag in Clicked before accepting, and returns that value after exec.
 */
#include "VFX.ErrorReport.h"

#include "Platform.Exceptions.h"
#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconSelect.h"
#include "VFX.StandardIcon.h"
#include "VFX.ThemeManager.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <cstdio>

namespace {

// The handler lives in a function-local static, so it is initialised on first use from any caller;
// it stays empty until SetApplicationExceptionHandler installs one.
std::function<void(const std::exception &)> &Handler()
{
    static std::function<void(const std::exception &)> h;
    return h;
}

// The modal box: content area with an error icon and the text, and a button row below it.
class ErrorBox : public QDialog
{
public:
    ErrorBox(const QString &title, const QString &text, const QList<FXErrorBoxButton> &buttons)
        : FText(text)
    {
        setWindowTitle(title);
        setModal(true);
        setAttribute(Qt::WA_QuitOnClose, false); // closing the report never ends the program
        setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->FormFontHeight));
        FTitle = title;
        FIcon = new FXStandardIcon(this);
        FIcon->SetSelectedIcon(FXStandardIconType::Error);
        FIcon->setGeometry(24, 24, 40, 40);
        int x = 0;
        for (const FXErrorBoxButton &b : buttons) {
            auto *btn = new FXButton(this);
            btn->SetText(b.Text);
            btn->SetButtonKind(b.Highlight ? FXButtonKind::Accent : FXButtonKind::Normal);
            if (!b.FontIcon.isEmpty())
                btn->Image()->SetGlyphs(b.FontIcon);
            // A button is its text width plus 20, or plus 1.25 font heights plus 25 with a glyph,
            // and never narrower than 100: text 60 wide without a glyph gives 100, text 120 wide
            // with a glyph at font height 16 gives 165.
            const int w = std::max(100, QFontMetrics(btn->font()).horizontalAdvance(b.Text) +
                                            (b.FontIcon.isEmpty() ? 20 : VFX::Round(1.25 * QFontMetrics(btn->font()).height()) + 25));
            btn->resize(w, 35);
            const int tag = b.Tag;
            // Clicked is set only here, so closing the box any other way leaves it at -1.
            btn->OnClick = [this, tag](QWidget *) {
                Clicked = tag;
                accept();
            };
            FButtons << btn;
            // x is the row's total width with 10-pixel gaps; it sets the dialog's minimum width
            // below.
            x += w + 10;
            if (b.Highlight)
                btn->setFocus();
        }
        const QFont tf = font();
        // Text wraps in a 380-wide column right of the 40-pixel icon, and its height is at least
        // the icon's 40.
        const QRect textRect = MeasureTextRect(tf, QRect(84, 0, 380, 1000), FText, FXTextFlag::WordWrap);
        FTextHeight = std::max(40, textRect.height());
        const int bodyHeight = 24 + 30 + 8 + FTextHeight + 24;
        const int width = std::max(480, x + 30);
        setFixedSize(width, bodyHeight + 65);
        int bx = width - 15;
        // Buttons are placed from the last one leftwards with a 15-pixel right margin and 10-pixel
        // gaps: width 480 with two 100-wide buttons puts the second at 365 and the first at 255.
        for (int i = FButtons.size() - 1; i >= 0; --i) {
            bx -= FButtons[i]->width();
            FButtons[i]->move(bx, bodyHeight + 15);
            bx -= 10;
        }
    }

    int Clicked = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const FXCompleteColorSet *c = ThemeManager->SystemColor();
        // Matches the constructor's bodyHeight, because the fixed height is bodyHeight + 65.
        const int body = height() - 65;
        p.fillRect(QRect(0, 0, width(), body), ToQColor(c->BackGroundInterior()));
        p.fillRect(QRect(0, body, width(), height() - body), ToQColor(c->BackGround()));
        p.setPen(ToQColor(c->ForeGround()));
        p.setFont(FontFromHeight(ThemeManager->FormFont, ThemeManager->LargeFontHeight, true));
        // Title at y 24, 30 high, and text at 62 (24 + 30 + 8), the same layout the constructor
        // measured.
        DrawTextInRect(p, QRect(84, 24, width() - 108, 30), FTitle, FXTextFlag::VerticalCenter);
        p.setFont(font());
        DrawTextInRect(p, QRect(84, 62, width() - 108, FTextHeight), FText, FXTextFlag::WordWrap);
    }

private:
    QString FTitle;
    QString FText;
    int FTextHeight = 40;
    FXStandardIcon *FIcon;
    QList<FXButton *> FButtons;
};

} // namespace

FXApplication::FXApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool FXApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        // Catching here keeps an exception from unwinding through Qt's event loop; the event then
        // counts as not handled.
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ReportCurrentException();
    }
    return false;
}

void SetApplicationExceptionHandler(std::function<void(const std::exception &)> H)
{
    Handler() = std::move(H);
}

void ReportCurrentException()
{
    try {
        // Rethrowing the active exception only works inside a catch block; with no active
        // exception, a bare throw calls std::terminate.
        throw;
    } catch (const EAbort &) {
        // silent by design
    } catch (const std::exception &e) {
        if (Handler())
            Handler()(e);
        else
            DefaultExceptionDisplay(ExceptionText(e));
    } catch (...) {
        const std::runtime_error e("Unknown error");
        if (Handler())
            Handler()(e);
        else
            DefaultExceptionDisplay(ExceptionText(e));
    }
}

QString ExceptionText(const std::exception &E)
{
    // Toolkit exceptions give their own Message; any other std::exception uses what(), read as
    // UTF-8.
    if (auto *ours = dynamic_cast<const Exception *>(&E))
        return ours->Message();
    return QString::fromUtf8(E.what());
}

void DefaultExceptionDisplay(const QString &Message)
{
    // Local 8-bit encoding for the console, flushed at once so the line is not left in a buffer.
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    std::fflush(stderr);
}

int ShowErrorBox(const QString &Title, const QString &Text, const QList<FXErrorBoxButton> &Buttons)
{
    ErrorBox box(Title, Text, Buttons);
    // exec blocks in a local event loop until a button accepts or the box is closed.
    box.exec();
    return box.Clicked;
}
