#include "ui/fonts.h"

namespace tongyin::ui {

namespace {

QFont pixelFont(const QStringList &families, int pixels)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    return font;
}

// The faces for the CJK extensions beyond U+FFFF, which the Noto CJK faces barely cover: HanaMinB
// has all of Extensions B to F, BabelStone Han most of G and H (and the few that HanaMinB lacks).
// They come last, so every character the faces in front have keeps its look.
QStringList extensionFamilies()
{
    return {QStringLiteral("HanaMinB"), QStringLiteral("BabelStone Han")};
}

QStringList tahomaFamilies()
{
    return QStringList{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Charis SIL")} +
           extensionFamilies();
}

}  // namespace

QStringList contentFamilies()
{
    return QStringList{QString::fromUtf8("宋体"), QStringLiteral("Charis SIL"),
                       QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                       QStringLiteral("DejaVu Sans")} +
           extensionFamilies();
}

QFont contentFont() { return pixelFont(contentFamilies(), 16); }

QFont windowFont() { return pixelFont(tahomaFamilies(), 11); }

QFont fontDialogStart() { return pixelFont({QStringLiteral("Tahoma")}, 11); }

QFont aboutTitleFont()
{
    QFont font = pixelFont(contentFamilies(), 21);
    font.setBold(true);
    return font;
}

QFont aboutLinkFont() { return pixelFont(tahomaFamilies(), 21); }

QFont aboutDataFont() { return pixelFont(tahomaFamilies(), 15); }

QFont withFamily(const QFont &font, const QString &family)
{
    QStringList families{family};
    for (const QString &fallback : contentFamilies())
        if (fallback != family)
            families.append(fallback);
    QFont out = font;
    out.setFamilies(families);
    return out;
}

}  // namespace tongyin::ui
