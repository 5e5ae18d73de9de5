#include "VFX.IconFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {

struct IconMapping
{
    char32_t Segoe;
    char32_t Material;
    const char *Meaning; // Material glyph name, for the reader
};

// Every code point the programs use, with the closest Material Icons glyph.
constexpr IconMapping kIconTable[] = {
    {0xE001, 0xE5CA, "check"},                  // check mark ("Copied!")
    {0xE003, 0xE835, "check_box_outline_blank"},// check box outline
    {0xE005, 0xE5CA, "check"},                  // check box mark (no-animation form)
    {0xE101, 0xE5C8, "arrow_forward"},          // wizard "Next"
    {0xE107, 0xE872, "delete"},                 // uninstall page
    {0xE10A, 0xE5CD, "close"},                  // "Close"
    {0xE118, 0xE2C4, "file_download"},          // "Download"
    {0xE16F, 0xE14D, "content_copy"},           // "Copy error"
    {0xE70D, 0xE5CF, "expand_more"},            // drop-down chevron
    {0xE711, 0xE5CD, "close"},                  // "Cancel"
    {0xE712, 0xE5D3, "more_horiz"},             // "More actions" on the stick
    {0xE713, 0xE8B8, "settings"},               // "Settings"
    {0xE71C, 0xE152, "filter_list"},            // "Filter visible items"
    {0xE721, 0xE8B6, "search"},                 // search button
    {0xE72B, 0xE5C4, "arrow_back"},             // close the drive
    {0xE72C, 0xE5D5, "refresh"},                // "Reload listing", "Refresh list"
    {0xE73B, 0xEB36, "square"},                 // check box fill
    {0xE73C, 0xE15B, "remove"},                 // check box indeterminate bar
    {0xE73E, 0xE5CA, "check"},                  // check mark (menus, success page)
    {0xE74E, 0xE161, "save"},                   // "Write to disk"
    {0xE76C, 0xE5CC, "chevron_right"},          // submenu arrow
    {0xE77F, 0xE14F, "content_paste"},          // "Paste"
    {0xE7A7, 0xE166, "undo"},                   // "Undo"
    {0xE838, 0xE2C8, "folder_open"},            // change the library folder
    {0xE88E, 0xE1E0, "usb"},                    // USB drive
    {0xE8B3, 0xE162, "select_all"},             // "Select All"
    {0xE8C6, 0xE14E, "content_cut"},            // "Cut"
    {0xE8C8, 0xE14D, "content_copy"},           // "Copy"
    {0xE8D6, 0xE405, "music_note"},             // track
    {0xE915, 0xE061, "fiber_manual_record"},    // radio bullet in menus
    {0xE946, 0xE88E, "info"},                   // "About"
    {0xEA39, 0xE5C9, "cancel"},                 // error badge, "Terminate All"
    {0xEA3A, 0xEF4A, "circle"},                 // filled circle (success page, under a check)
    {0xECC8, 0xE148, "add_circle_outline"},     // planned copy
    {0xECC9, 0xE15D, "remove_circle_outline"},  // planned deletion
    {0xE895, 0xE627, "sync"},                   // planned update
    {0xECE4, 0xE14B, "block"},                  // "Halt"
    {0xF259, 0xE5C3, "apps"},                   // running processes page
    {0xF2A8, 0xE046, "snooze"},                 // "Snooze"
    {0xE710, 0xE145, "add"},                    // "Add extension"
    {0xE713, 0xE8B8, "settings"},               // Settings dialog header
    {0xE74D, 0xE872, "delete"},                 // "Delete extension"
    {0xE777, 0xE8BA, "settings_backup_restore"},// "Reset defaults"
    {0xE88E, 0xE1E0, "usb"},                    // About banner
    {0xE8D6, 0xE405, "music_note"},             // About banner
};

// The Debian package installs the icon font three times: TTF, WOFF and WOFF2, and the font
// database takes the WOFF2 file, which FreeType must decompress (about 10 ms) before the first
// icon is drawn. Leaving the web copies out of this process's font list makes it take the TTF:
// the same glyphs, read at once. Only in effect when done before the font database is first
// filled (the first font question of the program).
void PreferIconFontFile()
{
    static const char kRule[] = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>"
                                "<glob>*/MaterialIcons-Regular.woff</glob><glob>*/MaterialIcons-Regular.woff2</glob>"
                                "</rejectfont></selectfont></fontconfig>";
    FcConfig *config = FcInitLoadConfig();  // the system's configuration, fonts not yet listed
    if (!config)
        return;
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kRule), FcFalse) &&
        FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);  // takes a reference of its own
    FcConfigDestroy(config);
}

QString FromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

QString IconFontFamily()
{
    const QString material = QStringLiteral("Material Icons");
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return material; // no font database without a GUI application
    static const QString family = [material] {
        PreferIconFontFile();
        if (QFontDatabase::hasFamily(material))
            return material;
        // Not installed: register the Debian package's file directly when it exists.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList f = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return f.isEmpty() ? material : f.first();
    }();
    return family;
}

char32_t MapIconCodePoint(char32_t SegoeCodePoint)
{
    for (const IconMapping &m : kIconTable)
        if (m.Segoe == SegoeCodePoint)
            return m.Material;
    return 0;
}

QString MapIconText(const QString &SegoeText)
{
    QString out;
    for (char32_t c : SegoeText.toUcs4()) {
        if (c >= 0xE000 && c <= 0xF8FF) {
            if (const char32_t m = MapIconCodePoint(c))
                out += FromCodePoint(m);
        } else {
            out += FromCodePoint(c);
        }
    }
    return out;
}

QString IconGlyph(char32_t SegoeCodePoint)
{
    return FromCodePoint(SegoeCodePoint);
}
