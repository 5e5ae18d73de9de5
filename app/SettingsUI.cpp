/*
 * A settings dialog whose every change writes straight into the live application values, with free
 * helpers holding the extension and hint rules. The constructor lays out fixed geometry: a header,
 * a scroll area with the interval slider and tick labels, the extension list with add, delete and
 * reset buttons, four check boxes, and a Done button returning mrOk. FormCreate loads the current
 * values before any handler is wired, so loading writes nothing back. Afterwards the slider writes
 * through FInterval.Set, each check box sets its own FState field, and every list change goes
 * through WriteBack into FState.Extensions.
 */
#include "SettingsUI.h"

#include "AppSettings.h"
#include "AppState.h"
#include "VFX.Button.h"
#include "VFX.Checkbox.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.IconSelect.h"
#include "VFX.IconView.h"
#include "VFX.Layouts.h"
#include "VFX.Lists.h"
#include "VFX.QuickDialogs.h"
#include "VFX.Slider.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"

using VFX::Layouts::FXScrollLayout;

// Only one leading dot is removed and only A to Z are lowered by adding 32: ".MP3" gives "mp3",
// "..mp3" gives ".mp3", and other letters stay as typed.
QString NormalizedExtension(const QString &value)
{
    QString v = value;
    if (v.startsWith(QLatin1Char('.')))
        v.remove(0, 1);
    for (QChar &c : v)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return v;
}

// Returns true only when the value was appended: "MP3" against a list holding "mp3" gives false,
// and "." normalizes to empty and gives false.
bool AddExtension(QStringList &extensions, const QString &value)
{
    const QString v = NormalizedExtension(value);
    if (v.isEmpty() || extensions.contains(v, Qt::CaseInsensitive))
        return false;
    extensions.append(v);
    return true;
}

// Positions above 0 leave the hint untouched, so the slider's own text is kept for day counts.
void IntervalHint(int position, QString &hint)
{
    if (position == -1)
        hint = QStringLiteral("Never");
    else if (position == 0)
        hint = QStringLiteral("On startup");
}

namespace {

// Form size and side margin; the bottom button, the scroll area height and the content width are
// all computed from them.
constexpr int kWidth = 624;
constexpr int kHeight = 511;
constexpr int kSide = 24;

// Creates a text box in the theme form font at the given point; the height goes to FontFromHeight
// unchanged.
FXTextBox *Label(QWidget *parent, const QString &text, int height, bool bold, int x, int y)
{
    auto *t = new FXTextBox(parent);
    t->setFont(FontFromHeight(ThemeManager->FormFont, height, bold));
    t->SetText(text);
    t->move(x, y);
    return t;
}

// A 40-by-40 button that shows only an icon glyph, with the given hint.
FXButton *IconButton(QWidget *parent, char32_t glyph, const QString &hint, int x, int y)
{
    auto *b = new FXButton(parent);
    b->SetText(QString());
    b->SetShowText(false);
    b->Image()->SetIconType(FXIconType::SegoeIcon);
    b->Image()->SetSelectSegoe(IconGlyph(glyph));
    b->SetHint(hint);
    b->setGeometry(x, y, 40, 40);
    return b;
}

FXCheckBox *Check(QWidget *parent, const QString &text, int x, int y)
{
    auto *c = new FXCheckBox(parent);
    c->SetText(text);
    c->setGeometry(x, y, 400, 32);
    return c;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget *AOwner, TAppState &State, TUpdateInterval Interval)
    : FXDialogForm(AOwner), FState(State), FInterval(std::move(Interval))
{
    setObjectName(QStringLiteral("SettingsForm"));
    SetCaption(QStringLiteral("Settings"));
    SetBorderStyle(FXFormBorderStyle::Dialog);
    resize(kWidth, kHeight);
    AskInput = [](const QString &title, const QString &text, QString &value) {
        return QuickInput(title, text, value);
    };
    // Header controls are placed below the title bar height, since their y values are measured
    // from the form's top.
    const int top = GetTitlebarHeight();

    // Header.
    FXIconView1 = new FXIconView(this);
    FXIconView1->setGeometry(kSide, top + 12, 48, 48);
    FXIconView1->Image()->SetIconType(FXIconType::SegoeIcon);
    FXIconView1->Image()->SetSelectSegoe(IconGlyph(0xE713));
    FXIconView1->SetUseAccentAsForeground(true);
    FXTextBox1 = Label(this, QStringLiteral("Application settings"), -22, true, kSide + 60, top + 10);
    FXTextBox2 = Label(this, QStringLiteral("Manage the application settings"), -14, false, kSide + 60, top + 40);

    // Bottom row.
    FXButton1 = new FXButton(this);
    FXButton1->SetText(QStringLiteral("Done"));
    FXButton1->SetButtonKind(FXButtonKind::Accent);
    FXButton1->ModalResult = mrOk;
    FXButton1->Default = true;
    // Bottom right: x = 624 - 24 - 120 = 480 and y = 511 - 20 - 36 = 455.
    FXButton1->setGeometry(kWidth - kSide - 120, kHeight - 20 - 36, 120, 36);

    // The scrolling content between them.
    FXScrollLayout1 = new FXScrollLayout(this);
    const int scrollTop = top + 76;
    // The height stops 72 pixels above the form's bottom, leaving that band for the Done button.
    FXScrollLayout1->setGeometry(0, scrollTop, kWidth, kHeight - 72 - scrollTop);
    // Scrolled to the end, the last switch closes the page with a small gap, not 100 empty pixels.
    FXScrollLayout1->SetScrollExtendY(16);
    QWidget *box = FXScrollLayout1;
    // 624 - 2 * 24 = 576 pixels for the slider and the list row.
    const int inner = kWidth - 2 * kSide;

    int y = 6;
    FXTextBox3 = Label(box, QStringLiteral("Update checking interval"), -16, true, kSide, y);
    y += 32;
    FXSlider1 = new FXSlider(box);
    FXSlider1->setGeometry(kSide, y, inner, 30);
    // Range -1 to 7 gives 9 positions, matching the 9 ticks and 9 labels: -1 never, 0 at launch, 1
    // to 7 days.
    FXSlider1->SetMin(-1);
    FXSlider1->SetMax(7);
    FXSlider1->SetTotalTicks(9);
    FXSlider1->EnablePositionHint = true;
    y += 32;
    const QStringList ticks{"never", "at launch", "1 day", "2 days", "3 days", "4 days", "5 days", "6 days", "7 days"};
    for (int i = 0; i < ticks.size(); ++i) {
        auto *t = Label(box, ticks[i], -12, false, 0, y);
        t->adjustSize();
        // Under tick i: the track runs from half a thumb in to half a thumb before the end.
        const int at = kSide + FXSlider1->IconSize() / 2 + (inner - FXSlider1->IconSize()) * i / (ticks.size() - 1);
        t->move(at - t->width() / 2, y);
        // The first and last labels are pinned to the content edges, so centring on the end ticks
        // cannot push them past the slider's ends.
        if (i == 0)
            t->move(kSide, y);
        if (i == ticks.size() - 1)
            t->move(kSide + inner - t->width(), y);
        TickLabels.append(t);
    }
    y += 40;

    FXTextBox12 = Label(box, QStringLiteral("File extensions to scan"), -16, true, kSide, y);
    y += 32;
    FXLinearStringsList1 = new FXLinearStringsList(box);
    // The list leaves 3 * 48 = 144 pixels on the right for the buttons: 576 - 144 = 432 wide.
    FXLinearStringsList1->setGeometry(kSide, y, inner - 3 * 48, 92);
    // Laid out in rows across the width, wrapped.
    FXLinearStringsList1->SetOrientation(FXOrientation::Vertical);
    FXLinearStringsList1->SetFullLine(false);
    FXLinearStringsList1->SetWrap(true);
    FXLinearStringsList1->SetItemWidth(72);
    FXLinearStringsList1->SetItemHeight(36);
    FXLinearStringsList1->ItemMargins()->SetHorizontal(12);
    FXLinearStringsList1->setFont(FontFromHeight(ThemeManager->FormFont, -14));
    FXLinearStringsList1->SetSpacingRow(6);
    FXLinearStringsList1->SetSpacingColumn(6);
    FXLinearStringsList1->SetNoItemsOutputText(QStringLiteral("No extensions scanned"));
    // Buttons at x 468, 514 and 560; the last ends at 600, which is kSide + inner.
    const int buttonsX = kSide + inner - 3 * 48 + 12;
    FXButton3 = IconButton(box, 0xE710, QStringLiteral("Add extension"), buttonsX, y);
    FXButton3->SetButtonKind(FXButtonKind::Accent);
    FXButton4 = IconButton(box, 0xE74D, QStringLiteral("Delete extension"), buttonsX + 46, y);
    // Delete stays disabled until a list item is selected (FXLinearStringsList1ItemSelect).
    FXButton4->setEnabled(false);
    FXButton2 = IconButton(box, 0xE777, QStringLiteral("Reset defaults"), buttonsX + 92, y);
    // Next section starts below the 92-pixel list plus a 20-pixel gap.
    y += 92 + 20;

    FXTextBox13 = Label(box, QStringLiteral("Performance"), -16, true, kSide, y);
    y += 32;
    FXCheckBox1 = Check(box, QStringLiteral("Load file informations"), kSide, y);
    y += 34;
    FXCheckBox2 = Check(box, QStringLiteral("Also load artwork"), kSide + 30, y);
    y += 46;
    FXTextBox16 = Label(box, QStringLiteral("Transfer"), -16, true, kSide, y);
    y += 32;
    FXCheckBox4 = Check(box, QStringLiteral("Verify copies after writing"), kSide, y);
    y += 46;
    FXTextBox15 = Label(box, QStringLiteral("Advanced users"), -16, true, kSide, y);
    y += 32;
    FXCheckBox3 = Check(box, QStringLiteral("Display \"copy path\""), kSide, y);

    // Values are loaded before the handlers below are assigned, so setting positions and checks
    // writes nothing back.
    FormCreate();

    FXSlider1->OnChange = [this](QWidget *s) { FXSlider1Change(s); };
    FXSlider1->OnHint = [this](QWidget *s, QString &h) { FXSlider1Hint(s, h); };
    FXButton3->OnClick = [this](QWidget *s) { FXButton3Click(s); };
    FXButton4->OnClick = [this](QWidget *s) { FXButton4Click(s); };
    FXButton2->OnClick = [this](QWidget *s) { FXButton2Click(s); };
    FXLinearStringsList1->OnItemSelect = [this](QWidget *s) { FXLinearStringsList1ItemSelect(s); };
    FXCheckBox1->OnChange = [this](QWidget *s) { FXCheckBox1Change(s); };
    FXCheckBox2->OnChange = [this](QWidget *s) { FXCheckBox2Change(s); };
    FXCheckBox3->OnChange = [this](QWidget *s) { FXCheckBox3Change(s); };
    FXCheckBox4->OnChange = [this](QWidget *s) { FXCheckBox4Change(s); };
}

void TSettingsForm::FormCreate()
{
    // Without a getter the slider shows -1 (never).
    FXSlider1->SetPosition(FInterval.Get ? FInterval.Get() : -1);
    FXLinearStringsList1->SetItems(FState.Extensions);
    // The first state shows at once; only the user's clicks animate.
    for (auto [box, value] : {std::pair{FXCheckBox1, FState.LoadMediaInfo}, std::pair{FXCheckBox2, FState.LoadArtworkMediaInfo},
                              std::pair{FXCheckBox3, FState.DisplayCopyPath}, std::pair{FXCheckBox4, FState.VerifyCopies}}) {
        // Each box's animation setting is saved and restored, so only this first assignment skips
        // the animation.
        const bool animate = box->AnimationEnabled;
        box->AnimationEnabled = false;
        box->SetChecked(value);
        box->AnimationEnabled = animate;
    }
}

void TSettingsForm::FXSlider1Change(QWidget *)
{
    // Every slider change writes through the setter at once; without a setter the move has no
    // effect outside the form.
    if (FInterval.Set)
        FInterval.Set(FXSlider1->Position());
}

void TSettingsForm::FXSlider1Hint(QWidget *, QString &Hint)
{
    IntervalHint(FXSlider1->Position(), Hint);
}

void TSettingsForm::WriteBack()
{
    // The whole list is copied, so additions, deletions and resets all reach the state the same
    // way.
    FState.Extensions = FXLinearStringsList1->Items();
}

void TSettingsForm::FXButton3Click(QWidget *)
{
    QString value;
    // A missing AskInput or a cancelled prompt adds nothing.
    if (!AskInput || !AskInput(QStringLiteral("Add extension"), QStringLiteral("Add a new extension type"), value))
        return;
    QStringList items = FXLinearStringsList1->Items();
    // Empty and duplicate entries are dropped without a message and the state is left unchanged.
    if (!AddExtension(items, value))
        return;
    FXLinearStringsList1->SetItems(items);
    WriteBack();
}

void TSettingsForm::FXButton4Click(QWidget *)
{
    const int at = FXLinearStringsList1->ItemIndex();
    QStringList items = FXLinearStringsList1->Items();
    // Nothing selected (-1) or an index past the end removes nothing.
    if (at < 0 || at >= items.size())
        return;
    items.removeAt(at);
    FXLinearStringsList1->SetItems(items);  // drops the selection, which disables the button
    // Recomputed from the list, so the button matches whatever selection SetItems left.
    FXButton4->setEnabled(FXLinearStringsList1->ItemIndex() != -1);
    WriteBack();
}

void TSettingsForm::FXButton2Click(QWidget *)
{
    // The reset replaces the whole list, so extensions the user added are dropped.
    FXLinearStringsList1->SetItems(DefaultExtensions());
    FXButton4->setEnabled(FXLinearStringsList1->ItemIndex() != -1);
    WriteBack();
}

void TSettingsForm::FXLinearStringsList1ItemSelect(QWidget *)
{
    FXButton4->setEnabled(FXLinearStringsList1->ItemIndex() != -1);
}

void TSettingsForm::FXCheckBox1Change(QWidget *)
{
    // Each check box writes its own field at once; nothing here links the artwork box to the first
    // one.
    FState.LoadMediaInfo = FXCheckBox1->Checked();
}

void TSettingsForm::FXCheckBox2Change(QWidget *)
{
    FState.LoadArtworkMediaInfo = FXCheckBox2->Checked();
}

void TSettingsForm::FXCheckBox3Change(QWidget *)
{
    FState.DisplayCopyPath = FXCheckBox3->Checked();
}

void TSettingsForm::FXCheckBox4Change(QWidget *)
{
    FState.VerifyCopies = FXCheckBox4->Checked();
}
