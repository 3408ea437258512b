#pragma once
// The desktop's handler of local files, as the test's own while the object lives: every
// file the program asks the desktop to open (QDesktopServices::openUrl) is recorded, and
// the opening counts as done.
#include <QObject>
#include <QStringList>
#include <QUrl>

class AberturasTeste : public QObject {
    Q_OBJECT
public:
    AberturasTeste();
    ~AberturasTeste() override;

    const QStringList& abertos() const { return abertos_; }

public slots:
    void abre(const QUrl& url) { abertos_.append(url.toLocalFile()); }

private:
    QStringList abertos_;
};
