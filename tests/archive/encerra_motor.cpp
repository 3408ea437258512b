// The embedded engine shut down while the process is whole: the window tests open and
// close many databases in one process, and an attachment the engine still keeps when
// the process exits would otherwise be torn down by the client library's exit handler,
// after libraries it needs are gone.
#include <ibase.h>

#include <QSqlDatabase>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class EncerraMotor : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (const QString& nome : QSqlDatabase::connectionNames()) {
            {
                QSqlDatabase db = QSqlDatabase::database(nome, false);
                if (db.isOpen())
                    db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        }
        fb_shutdown(0, fb_shutrsn_exit_called);
    }
};

[[maybe_unused]] ::testing::Environment* const kEncerraMotor = ::testing::AddGlobalTestEnvironment(new EncerraMotor);

}  // namespace
