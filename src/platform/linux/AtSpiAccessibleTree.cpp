// libatspi first: GLib's headers must not meet Qt's keyword macros.
#include "platform/linux/AtSpiAccessibleTree.h"

#include "platform/AccessibleTreeWorker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QQueue>
#include <QtDebug>
#include <atomic>
#include <atspi/atspi.h>
#include <string>
#include <unistd.h>
#include <unordered_set>

namespace
{

// The breadth-first search for the focus stops after this many elements.
constexpr int kFocusSearchLimit = 1500;
// Lists with more children than this (long tables) are not walked into.
constexpr int kMaxChildren = 2000;
// Element-at-point descends at most this deep.
constexpr int kMaxDepth = 64;

// The thread that owns libatspi, while it runs.
std::atomic<AccessibleTreeWorker*> gWorker{nullptr};

AtspiAccessible* raw(const AxElement& element)
{
    return static_cast<AtspiAccessible*>(element.handle());
}

// Takes over one reference.
AxElement adopt(AtspiAccessible* object)
{
    if (!object)
        return {};
    // The last reference may be dropped on the main thread (an element kept between
    // reads); the object is let go of on the thread that owns the library.
    return AxElement(std::shared_ptr<void>(object, [](void* p) {
        AccessibleTreeWorker* worker = gWorker.load();
        if (!worker || worker->isCurrent())
            g_object_unref(p);
        else
            worker->post([p] { g_object_unref(p); });
    }));
}

AxElement retain(AtspiAccessible* object)
{
    return object ? adopt(static_cast<AtspiAccessible*>(g_object_ref(object))) : AxElement();
}

// Runs a call that reports failure through a GError, and throws the error away.
struct Error {
    GError* error = nullptr;
    ~Error() { g_clear_error(&error); }
    GError** operator&() { return &error; }
    explicit operator bool() const { return error != nullptr; }
};

QString takeString(gchar* text)
{
    if (!text)
        return {};
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

AtspiStateType stateType(AccessibleTree::State state)
{
    switch (state) {
    case AccessibleTree::State::focused:
        return ATSPI_STATE_FOCUSED;
    case AccessibleTree::State::active:
        return ATSPI_STATE_ACTIVE;
    case AccessibleTree::State::showing:
        return ATSPI_STATE_SHOWING;
    case AccessibleTree::State::enabled:
        return ATSPI_STATE_ENABLED;
    case AccessibleTree::State::multiLine:
        return ATSPI_STATE_MULTI_LINE;
    }
    return ATSPI_STATE_INVALID;
}

// libatspi keeps every element that any event it receives names (not only those of the
// events listened for) until the program showing it ends or says the element is gone, which
// Qt's bridge never does. This program's own windows send such events with every editor
// opened and closed, and what they name outlived the windows. This program never asks
// about its own elements: at each event from its own windows, libatspi forgets all of them
// (the references still held elsewhere keep theirs alive).
void forgetOwnElements(AtspiAccessible* source)
{
    AtspiApplication* app = source ? source->parent.app : nullptr;
    if (!app || !app->hash || !app->bus_name)
        return;
    // Bus names known to be this program's or another's; a bus name is never reused.
    static std::string own;
    static std::unordered_set<std::string> others;
    if (own != app->bus_name) {
        if (others.count(app->bus_name))
            return;
        Error error;
        const guint pid = atspi_accessible_get_process_id(source, &error);
        if (error)
            return;
        if (pid != guint(::getpid())) {
            if (others.size() >= 64)
                others.clear();
            others.insert(app->bus_name);
            return;
        }
        own = app->bus_name;
    }
    g_hash_table_remove_all(app->hash);
}

void onEvent(AtspiEvent* event, void* self)
{
    const bool focus = g_str_has_prefix(event->type, "object:state-changed:focused")
        || g_str_has_prefix(event->type, "focus:");
    static_cast<AtSpiAccessibleTree*>(self)->noteEvent(
        event->source, focus && event->detail1 != 0, !focus);
    forgetOwnElements(event->source);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

const char* const kEvents[] = {
    "object:state-changed:focused",
    "object:text-selection-changed",
    "object:text-caret-moved",
};

int result(bool ok)
{
    return ok ? AxResult::success : AxResult::failure;
}

} // namespace

AtSpiAccessibleTree::AtSpiAccessibleTree()
    : pixelRatio_(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)
    , worker_(std::make_unique<AccessibleTreeWorker>(*this))
{
    gWorker.store(worker_.get());
    // Follows the focus and the selections from the start: a first gesture then finds the
    // element that holds its selection, and pays nothing for connecting.
    worker_->post([this] { ready(); });
}

AtSpiAccessibleTree::~AtSpiAccessibleTree()
{
    worker_->post([this] {
        focused_ = {};
        holder_ = {};
        // libatspi keeps calling back with `this` until the listeners are taken off.
        if (connection_ != Connection::up)
            return;
        for (const char* type : kEvents) {
            Error error;
            atspi_event_listener_deregister_from_callback(onEvent, this, type, &error);
        }
    });
    gWorker.store(nullptr);
    worker_.reset();
}

void AtSpiAccessibleTree::submit(int budgetMs, QObject* context, ErasedJob job)
{
    worker_->submit(budgetMs, context, std::move(job));
}

bool AtSpiAccessibleTree::ready()
{
    Q_ASSERT(worker_->isCurrent());
    if (connection_ != Connection::untried)
        return connection_ == Connection::up;
    // libatspi aborts the process when asked without a bus, and never tries again after
    // a failed start, so it is started only once the bus is known to run.
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    const bool launcher = (names && names->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        || qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS");
    if (!launcher)
        return false;
    const int status = atspi_init();
    connection_ = status == 0 || status == 1 ? Connection::up : Connection::failed;
    if (connection_ == Connection::failed) {
        qWarning("Velmoratix: the accessibility bus could not be reached");
        return false;
    }
    // The bus's messages and events are handled by this thread's event loop, not the
    // main thread's.
    if (GMainContext* context = g_main_context_get_thread_default())
        atspi_set_main_context(context);
    atspi_set_timeout(timeoutMs_, timeoutMs_);
    for (const char* type : kEvents) {
        Error error;
        atspi_event_listener_register_from_callback(onEvent, this, nullptr, type, &error);
    }
    return true;
}

void AtSpiAccessibleTree::noteEvent(void* source, bool focusGained, bool selection)
{
    auto* object = static_cast<AtspiAccessible*>(source);
    if (focusGained)
        focused_ = retain(object);
    else if (selection)
        holder_ = retain(object);
}

template <typename Interface, typename Result, typename Use>
Result AtSpiAccessibleTree::through(
    const AxElement& element, Interface* (*get)(AtspiAccessible*), Result none, Use use)
{
    if (!element || !ready())
        return none;
    Interface* iface = get(raw(element));
    if (!iface)
        return none;
    Result value = use(iface);
    g_object_unref(iface);
    return value;
}

void AtSpiAccessibleTree::setTimeout(int ms)
{
    timeoutMs_ = ms;
    if (connection_ == Connection::up)
        atspi_set_timeout(ms, ms);
}

qint64 AtSpiAccessibleTree::processOf(const AxElement& element)
{
    if (!element)
        return 0;
    Error error;
    // Asked of the bus, not of the program, so it is safe for every element.
    const guint pid = atspi_accessible_get_process_id(raw(element), &error);
    return error ? 0 : qint64(pid);
}

AxElement AtSpiAccessibleTree::application(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()) || !ready())
        return {};
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return {};
    const AxElement keep = adopt(desktop);
    Error countError;
    const int count = atspi_accessible_get_child_count(desktop, &countError);
    for (int i = 0; i < count; ++i) {
        Error error;
        const AxElement app = adopt(atspi_accessible_get_child_at_index(desktop, i, &error));
        if (app && processOf(app) == pid)
            return app;
    }
    return {};
}

AxElement AtSpiAccessibleTree::focusedWindow(qint64 pid)
{
    const AxElement app = application(pid);
    if (!app)
        return {};
    AxElement showing;
    for (const AxElement& window : children(app)) {
        if (hasState(window, State::active))
            return window;
        if (!showing && hasState(window, State::showing))
            showing = window;
    }
    return showing;
}

AxElement AtSpiAccessibleTree::focusedElement(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()) || !ready())
        return {};
    // A copy: events that arrive while we wait for an answer may replace the member.
    const AxElement known = focused_;
    if (known && processOf(known) == pid && hasState(known, State::focused))
        return known;
    // No focus event yet from that program: look for the focus in its active window,
    // only through what is on screen.
    QQueue<AxElement> queue;
    if (const AxElement window = focusedWindow(pid))
        queue.enqueue(window);
    int visited = 0;
    while (!queue.isEmpty() && visited < kFocusSearchLimit) {
        const AxElement element = queue.dequeue();
        ++visited;
        if (hasState(element, State::focused)) {
            focused_ = element;
            return element;
        }
        for (const AxElement& child : children(element)) {
            if (hasState(child, State::showing))
                queue.enqueue(child);
        }
    }
    return {};
}

AxElement AtSpiAccessibleTree::selectionHolder(qint64 pid)
{
    const AxElement known = holder_;
    if (pid <= 0 || !known || processOf(known) != pid)
        return {};
    return known;
}

AxElement AtSpiAccessibleTree::elementAt(qint64 pid, QPoint at)
{
    const AxElement app = application(pid);
    if (!app)
        return {};
    const qreal ratio = pixelRatio_;
    const int x = qRound(at.x() * ratio);
    const int y = qRound(at.y() * ratio);
    // The active window first: it is on top of the others.
    QList<AxElement> windows = children(app);
    std::stable_partition(windows.begin(), windows.end(),
        [this](const AxElement& w) { return hasState(w, State::active); });
    for (const AxElement& window : std::as_const(windows)) {
        const std::optional<QRect> box = frame(window);
        if (!box || !box->contains(at))
            continue;
        AxElement deepest = window;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            AtspiComponent* component = atspi_accessible_get_component_iface(raw(deepest));
            if (!component)
                break;
            Error error;
            const AxElement child = adopt(atspi_component_get_accessible_at_point(
                component, x, y, ATSPI_COORD_TYPE_SCREEN, &error));
            g_object_unref(component);
            // Some toolkits answer with the element itself at the bottom.
            if (!child || child == deepest)
                break;
            deepest = child;
        }
        return deepest;
    }
    return {};
}

QList<AxElement> AtSpiAccessibleTree::children(const AxElement& element)
{
    QList<AxElement> list;
    if (!element || !ready())
        return list;
    Error countError;
    const int count = atspi_accessible_get_child_count(raw(element), &countError);
    if (countError || count > kMaxChildren)
        return list;
    for (int i = 0; i < count; ++i) {
        Error error;
        if (AxElement child = adopt(atspi_accessible_get_child_at_index(raw(element), i, &error)))
            list.append(child);
    }
    return list;
}

AxElement AtSpiAccessibleTree::parent(const AxElement& element)
{
    if (!element || !ready())
        return {};
    Error error;
    AtspiAccessible* up = atspi_accessible_get_parent(raw(element), &error);
    // The desktop above an application is no part of any program's tree.
    if (error || !up || atspi_accessible_get_role(up, nullptr) == ATSPI_ROLE_DESKTOP_FRAME) {
        if (up)
            g_object_unref(up);
        return {};
    }
    return adopt(up);
}

QString AtSpiAccessibleTree::role(const AxElement& element)
{
    if (!element || !ready())
        return {};
    Error error;
    const AtspiRole role = atspi_accessible_get_role(raw(element), &error);
    if (error || role == ATSPI_ROLE_INVALID)
        return {};
    return takeString(atspi_role_get_name(role));
}

std::optional<QString> AtSpiAccessibleTree::name(const AxElement& element)
{
    if (!element || !ready())
        return std::nullopt;
    Error error;
    gchar* value = atspi_accessible_get_name(raw(element), &error);
    if (error || !value)
        return std::nullopt;
    return takeString(value);
}

bool AtSpiAccessibleTree::hasState(const AxElement& element, State state)
{
    if (!element || !ready())
        return false;
    AtspiStateSet* states = atspi_accessible_get_state_set(raw(element));
    if (!states)
        return false;
    const bool has = atspi_state_set_contains(states, stateType(state));
    g_object_unref(states);
    return has;
}

std::optional<QRect> AtSpiAccessibleTree::frame(const AxElement& element)
{
    return through(element, atspi_accessible_get_component_iface, std::optional<QRect>(),
        [ratio = pixelRatio_](AtspiComponent* component) -> std::optional<QRect> {
            Error error;
            AtspiRect* rect
                = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
            if (error || !rect)
                return std::nullopt;
            const QRect box(qRound(rect->x / ratio), qRound(rect->y / ratio),
                qRound(rect->width / ratio), qRound(rect->height / ratio));
            g_free(rect);
            // Objects that are not laid out report -1 or a zero size.
            if (box.width() <= 0 || box.height() <= 0)
                return std::nullopt;
            return box;
        });
}

std::optional<QString> AtSpiAccessibleTree::text(const AxElement& element)
{
    return through(element, atspi_accessible_get_text_iface, std::optional<QString>(),
        [](AtspiText* text) -> std::optional<QString> {
            Error error;
            gchar* value = atspi_text_get_text(text, 0, -1, &error);
            if (error || !value)
                return std::nullopt;
            return takeString(value);
        });
}

std::optional<QString> AtSpiAccessibleTree::selectedText(const AxElement& element)
{
    return through(element, atspi_accessible_get_text_iface, std::optional<QString>(),
        [](AtspiText* text) -> std::optional<QString> {
            QStringList pieces;
            Error countError;
            const int count = atspi_text_get_n_selections(text, &countError);
            for (int i = 0; i < count; ++i) {
                Error error;
                AtspiRange* range = atspi_text_get_selection(text, i, &error);
                if (!range)
                    continue;
                if (range->end_offset > range->start_offset) {
                    Error textError;
                    pieces.append(takeString(atspi_text_get_text(
                        text, range->start_offset, range->end_offset, &textError)));
                }
                g_free(range);
            }
            if (pieces.isEmpty())
                return std::nullopt;
            return pieces.join(QLatin1Char('\n'));
        });
}

std::optional<AxShortcut> AtSpiAccessibleTree::shortcut(const AxElement& element)
{
    return through(element, atspi_accessible_get_action_iface, std::optional<AxShortcut>(),
        [](AtspiAction* action) {
            Error error;
            return AxShortcut::parse(takeString(atspi_action_get_key_binding(action, 0, &error)));
        });
}

int AtSpiAccessibleTree::press(const AxElement& element)
{
    return through(
        element, atspi_accessible_get_action_iface, AxResult::failure, [](AtspiAction* action) {
            Error error;
            return result(atspi_action_do_action(action, 0, &error) && !error);
        });
}

int AtSpiAccessibleTree::focus(const AxElement& element)
{
    return through(element, atspi_accessible_get_component_iface, AxResult::failure,
        [](AtspiComponent* component) {
            Error error;
            return result(atspi_component_grab_focus(component, &error) && !error);
        });
}

int AtSpiAccessibleTree::setText(const AxElement& element, const QString& value)
{
    return through(element, atspi_accessible_get_editable_text_iface, AxResult::failure,
        [&value](AtspiEditableText* editable) {
            Error error;
            return result(
                atspi_editable_text_set_text_contents(editable, value.toUtf8().constData(), &error)
                && !error);
        });
}

int AtSpiAccessibleTree::select(const AxElement& element, int start, int length)
{
    return through(element, atspi_accessible_get_text_iface, AxResult::failure,
        [start, length](AtspiText* text) {
            Error countError;
            const int count = atspi_text_get_n_selections(text, &countError);
            Error error;
            if (length > 0) {
                const bool done = count > 0
                    ? atspi_text_set_selection(text, 0, start, start + length, &error)
                    : atspi_text_add_selection(text, start, start + length, &error);
                return result(done);
            }
            bool done = true;
            for (int i = count - 1; i >= 0; --i) {
                Error removeError;
                done = atspi_text_remove_selection(text, i, &removeError) && done;
            }
            return result(atspi_text_set_caret_offset(text, start, &error) && done);
        });
}
