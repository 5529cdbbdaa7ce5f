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

QStringList tahomaFamilies()
{
    return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Charis SIL")};
}

}  // namespace

QStringList contentFamilies()
{
    return {QString::fromUtf8("宋体"), QStringLiteral("Charis SIL"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("DejaVu Sans")};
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
