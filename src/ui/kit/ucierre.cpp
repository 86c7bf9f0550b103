#include "ui/kit/ucierre.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#ifdef VIRKO_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace
{

class FiltroAltF4 : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress || !objeto->isWidgetType())
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if (tecla->key() != Qt::Key_F4 ||
            (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            return false;
        // The window of the control that has the key: an open list closes
        // first, as any popup does, and the window's own close asks what it
        // must (typed counts, a job under way).
        QWidget *ventana = static_cast<QWidget *>(objeto)->window();
        if (!ventana)
            return false;
        ventana->close();
        return true;
    }
};

} // namespace

void cierraConAltF4(QApplication &app)
{
    static FiltroAltF4 *filtro = nullptr;
    if (filtro)
        return;
    filtro = new FiltroAltF4(&app);
    app.installEventFilter(filtro);
}

#ifdef VIRKO_XCB
namespace
{
// The window a property of `ventana` names, or 0.
xcb_window_t ventanaDe(xcb_connection_t *c, xcb_window_t ventana, xcb_atom_t propiedad)
{
    const auto pedido = xcb_get_property(c, 0, ventana, propiedad, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, pedido, nullptr);
    xcb_window_t w = 0;
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        w = *static_cast<xcb_window_t *>(xcb_get_property_value(r));
    std::free(r);
    return w;
}
} // namespace
#endif

bool hayGestorDeVentanas()
{
#ifdef VIRKO_XCB
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t *c = x11->connection();
    const char nombre[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atomo =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof nombre - 1, nombre), nullptr);
    if (!atomo)
        return true;
    const xcb_atom_t propiedad = atomo->atom;
    std::free(atomo);
    if (propiedad == XCB_ATOM_NONE)
        return false;
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The manager's own window names itself too; a stale property left by
    // one that ended does not.
    const xcb_window_t gestor = ventanaDe(c, raiz, propiedad);
    return gestor != 0 && ventanaDe(c, gestor, propiedad) == gestor;
#else
    return true;
#endif
}
