#pragma once
// The engine's own figures beside the program's, sharing none of its code: Firebird's OO
// API and the standard library on an attachment (or a service) of their own.
#include <string>

namespace referencia {

// SET STATISTICS INDEX on every index of the database, each in the one transaction;
// seconds.
double EstatisticasIndices(const std::string& banco);

// The engine's backup of banco into fbk, then its restore into novo (which must not
// exist), each through the services manager with its verbose output read to the end;
// seconds of each.
struct CopiaMotor {
    double backup = 0, restauro = 0;
};
CopiaMotor BackupERestauro(const std::string& banco, const std::string& fbk, const std::string& novo);

}  // namespace referencia
