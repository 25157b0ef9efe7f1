#pragma once

#include "platform/AccessibleTree.h"

#include <memory>

class AccessibleTreeWorker;

typedef struct _AtspiAccessible AtspiAccessible;

// AT-SPI through libatspi, used on a thread of its own: every call below runs there,
// inside a job handed to read(). The library connects once, as soon as the tree is made
// or on the first use after that, and only when the session's accessibility bus is
// running: without one it would end the process. The focus and the last text selection
// are followed through the bus's events, which arrive through the GLib main context of
// that thread's event loop; when no focus event has come yet, the focused element is
// searched for in the active window.
class AtSpiAccessibleTree final : public AccessibleTree
{
public:
    AtSpiAccessibleTree();
    ~AtSpiAccessibleTree() override;

    void submit(int budgetMs, QObject* context, ErasedJob job) override;
    void setTimeout(int ms) override;

    AxElement application(qint64 pid) override;
    AxElement focusedWindow(qint64 pid) override;
    AxElement focusedElement(qint64 pid) override;
    AxElement selectionHolder(qint64 pid) override;
    AxElement elementAt(qint64 pid, QPoint at) override;

    QList<AxElement> children(const AxElement& element) override;
    AxElement parent(const AxElement& element) override;
    QString role(const AxElement& element) override;
    std::optional<QString> name(const AxElement& element) override;
    bool hasState(const AxElement& element, State state) override;
    std::optional<QRect> frame(const AxElement& element) override;
    std::optional<QString> text(const AxElement& element) override;
    std::optional<QString> selectedText(const AxElement& element) override;
    std::optional<AxShortcut> shortcut(const AxElement& element) override;

    int press(const AxElement& element) override;
    int focus(const AxElement& element) override;
    int setText(const AxElement& element, const QString& text) override;
    int select(const AxElement& element, int start, int length) override;

    // Called by libatspi for the events we listen to.
    void noteEvent(void* source, bool focusGained, bool selection);

private:
    bool ready();
    qint64 processOf(const AxElement& element);
    // Runs `use` on one of the element's interfaces and lets go of it afterwards; `none`
    // when the element, the bus or the interface is missing.
    template <typename Interface, typename Result, typename Use>
    Result through(
        const AxElement& element, Interface* (*get)(AtspiAccessible*), Result none, Use use);

    enum class Connection { untried, up, failed };
    Connection connection_ = Connection::untried;
    int timeoutMs_ = 800;
    AxElement focused_;
    AxElement holder_;
    // Taken on the main thread, where the screens live.
    qreal pixelRatio_ = 1.0;
    std::unique_ptr<AccessibleTreeWorker> worker_;
};
