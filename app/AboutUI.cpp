/*
 * Builds the About dialog at a fixed 384×361 size. A gradient banner sits below the title bar, and
 * under it centred text rows and a button are stacked downward from a running y coordinate. Each
 * text row is as tall as its font's line height plus 4 pixels. The version row starts with a
 * placeholder that FormCreate, called last in the constructor, replaces with the stored version
 * cut to three parts. Both buttons carry a modal result, so the one clicked becomes the dialog's
 * result.
 */
#include "AboutUI.h"

#include "VFX.Button.h"
#include "VFX.Colors.h"
#include "VFX.Graphics.h"
#include "VFX.IconFont.h"
#include "VFX.TextBox.h"
#include "VFX.ThemeManager.h"
#include "Vtr.Visual.Image.h"

#include <QLinearGradient>
#include <QPainter>

QString VersionWithoutBuild(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 361;

// The banner: the accent colour fading into a darker shade, with the program's USB glyph.
QImage Banner(int width, int height)
{
    // Drawn at twice the size with a device pixel ratio of 2, so painting uses logical coordinates
    // but stays sharp on dense screens: 384×125 becomes a 768×250 pixel image.
    QImage image(width * 2, height * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ToQColor(ThemeManager->AccentColor());
    // The gradient runs diagonally from the top-left corner (a lighter accent) to the bottom-right
    // corner (a darker accent).
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, accent.lighter(130));
    g.setColorAt(1, accent.darker(180));
    p.fillRect(QRect(0, 0, width, height), g);
    QFont icons(IconFontFamily());
    // The glyphs are half the banner's height, so 62 pixels for the 125-pixel banner.
    icons.setPixelSize(height / 2);
    p.setFont(icons);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, MapIconText(IconGlyph(0xE88E) + IconGlyph(0xE8D6)));
    return image;
}

FXTextBox *Centred(QWidget *parent, const QString &text, int fontHeight, bool bold, int y)
{
    auto *t = new FXTextBox(parent);
    t->setFont(FontFromHeight(ThemeManager->FormFont, fontHeight, bold));
    t->SetText(text);
    // Auto-size is off so the full-width geometry set below holds, and centring spans the whole
    // dialog width.
    t->SetAutoSize(false);
    t->SetLayoutHorizontal(FXLayout::Center);
    // The caller advances its y by this height.
    t->setGeometry(0, y, kWidth, QFontMetrics(t->font()).height() + 4);
    return t;
}

} // namespace

TAboutForm::TAboutForm(QWidget *AOwner, const QString &AppVersion) : FXDialogForm(AOwner), FAppVersion(AppVersion)
{
    setObjectName(QStringLiteral("AboutForm"));
    SetCaption(QStringLiteral("About"));
    SetBorderStyle(FXFormBorderStyle::Dialog);
    resize(kWidth, kHeight);
    const int top = GetTitlebarHeight();

    CImage1 = new CImage(this);
    CImage1->setGeometry(0, top, kWidth, 125);
    CImage1->SetDrawMode(TDrawMode::Fill);
    CImage1->SetPicture(Banner(kWidth, 125));

    // Rows start 6 pixels below the 125-pixel banner, which itself starts under the title bar.
    int y = top + 125 + 6;
    FXTextBox1 = Centred(this, QStringLiteral("Rovatune"), -22, true, y);
    y += FXTextBox1->height();
    FXTextBox3 = Centred(this, QStringLiteral("Made by Vantor Software"), -13, false, y);
    y += FXTextBox3->height() + 2;
    FXValueTextBox1 = new FXValueTextBox(this);
    FXValueTextBox1->setFont(FontFromHeight(ThemeManager->FormFont, -13, false));
    FXValueTextBox1->SetValueName(QStringLiteral("Version"));
    FXValueTextBox1->SetValueFormat(QStringLiteral("%S %S"));
    // This placeholder shows only until FormCreate sets the real version.
    FXValueTextBox1->SetValue(QStringLiteral("x.x"));
    FXValueTextBox1->SetAutoSize(false);
    FXValueTextBox1->SetLayoutHorizontal(FXLayout::Center);
    FXValueTextBox1->setGeometry(0, y, kWidth, QFontMetrics(FXValueTextBox1->font()).height() + 4);
    y += FXValueTextBox1->height() + 8;
    FXTextBox4 = Centred(this, QStringLiteral("Server Update"), -13, true, y);
    y += FXTextBox4->height() + 2;

    FXButton2 = new FXButton(this);
    FXButton2->SetText(QStringLiteral("Check for updates"));
    FXButton2->ModalResult = mrCheckForUpdates;
    // Centred horizontally: (384 - 190) / 2 = 97.
    FXButton2->setGeometry((kWidth - 190) / 2, y, 190, 32);

    FXButton1 = new FXButton(this);
    FXButton1->SetText(QStringLiteral("Close"));
    FXButton1->ModalResult = mrClose;
    FXButton1->Cancel = true;
    FXButton1->SetButtonKind(FXButtonKind::Accent);
    // Anchored to the bottom-right corner regardless of the stacked rows: x = 384 - 16 - 110 =
    // 258, y = 361 - 12 - 32 = 317.
    FXButton1->setGeometry(kWidth - 16 - 110, kHeight - 12 - 32, 110, 32);

    // Runs after every control exists, because it writes to FXValueTextBox1.
    FormCreate();
}

void TAboutForm::FormCreate()
{
    FXValueTextBox1->SetValue(VersionWithoutBuild(FAppVersion));
}
