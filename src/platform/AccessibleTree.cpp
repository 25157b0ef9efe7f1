#include "platform/AccessibleTree.h"

#include "platform/KeySymbols.h"
#include "platform/ServiceSlot.h"
#include "platform/linux/AtSpiAccessibleTree.h"

namespace
{

quint32 modifierNamed(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("control") || n == QLatin1String("ctrl")
        || n == QLatin1String("primary"))
        return KeyModifier::control;
    if (n == QLatin1String("shift"))
        return KeyModifier::shift;
    if (n == QLatin1String("alt") || n == QLatin1String("mod1") || n == QLatin1String("meta"))
        return KeyModifier::alt;
    if (n == QLatin1String("super") || n == QLatin1String("hyper"))
        return KeyModifier::super;
    return 0;
}

} // namespace

std::optional<AxShortcut> AxShortcut::parse(const QString& binding)
{
    QString rest = binding.trimmed();
    // GTK: "mnemonic;menu path;accelerator", any part possibly empty.
    if (rest.count(QLatin1Char(';')) == 2)
        rest = rest.section(QLatin1Char(';'), 2).trimmed();
    if (rest.isEmpty())
        return std::nullopt;

    AxShortcut shortcut;
    if (rest.startsWith(QLatin1Char('<'))) {
        while (rest.startsWith(QLatin1Char('<'))) {
            const qsizetype end = rest.indexOf(QLatin1Char('>'));
            if (end < 0)
                return std::nullopt;
            shortcut.modifiers |= modifierNamed(rest.mid(1, end - 1));
            rest = rest.mid(end + 1);
        }
    } else {
        // Qt: "Ctrl+Shift+C"; the key itself may be "+".
        while (true) {
            const qsizetype plus = rest.indexOf(QLatin1Char('+'));
            if (plus <= 0 || plus == rest.size() - 1)
                break;
            const quint32 bit = modifierNamed(rest.left(plus));
            if (!bit)
                return std::nullopt;
            shortcut.modifiers |= bit;
            rest = rest.mid(plus + 1);
        }
    }
    if (rest.isEmpty())
        return std::nullopt;
    shortcut.key = rest.toUpper();
    return shortcut;
}

std::unique_ptr<AccessibleTree> AccessibleTree::create()
{
    return std::make_unique<AtSpiAccessibleTree>();
}

AccessibleTree& AccessibleTree::shared()
{
    return ServiceSlot<AccessibleTree>::get("AccessibleTree");
}
