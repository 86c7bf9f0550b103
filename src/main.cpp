/*
 * Builds the application object and returns ejecutaAplicacion's result as exit code.
 */
#include "ui/app/uarranque.h"

int main(int argc, char *argv[])
{
    Aplicacion app(argc, argv);
    return ejecutaAplicacion(app);
}
