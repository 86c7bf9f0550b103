#include "ui/kit/uidioma.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace
{

// Texts of Qt that its Spanish catalogue (as Debian ships it) leaves in
// English: the file dialog's "Type" of a folder, a link or a drive.
// Installed before the catalogues, so a catalogue that has them wins.
class TextosFaltantes : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        struct Par {
            const char *ingles, *espanol;
        };
        static constexpr Par kProveedor[] = {{"Folder", "Carpeta"},
                                             {"File Folder", "Carpeta de archivos"},
                                             {"Shortcut", "Acceso directo"},
                                             {"Alias", "Alias"},
                                             {"Drive", "Unidad"},
                                             {"Unknown", "Desconocido"}};
        if (!contexto || !texto || std::strcmp(contexto, "QAbstractFileIconProvider") != 0)
            return {};
        for (const Par &p : kProveedor)
            if (std::strcmp(texto, p.ingles) == 0)
                return QString::fromUtf8(p.espanol);
        return {};
    }
};

} // namespace

void instalaEspanol(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    QApplication::installTranslator(new TextosFaltantes(&app));
    const QString traducciones = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &nombre : {QStringLiteral("qtbase_es"), QStringLiteral("qt_es")}) {
        auto *t = new QTranslator(&app);
        if (t->load(nombre, traducciones))
            QApplication::installTranslator(t);
        else
            delete t;
    }
}
