#pragma once
// The engine's own figure for the measurement reports' rows, sharing none of the program's
// code: Firebird's OO API and the standard library on an attachment of its own, reading
// the query the preparations read (the same rows, the same columns, in the same order),
// every column into a number.
#include <string>

namespace referencia {

struct LeituraMedidas {
    long long linhas = 0;
    double soma = 0;  // every value read, added: what the compiler cannot drop
};

// The rows of equipment cod whose DATA lies from inicio to fim (both "YYYY-MM-DD HH:MM:SS"),
// with the columns a report's extra fields need (extras) or without them,
// on its own attachment to banco (attached before and detached after the read, outside
// the instructions a caller counts between marca() calls).
class LeitorMedidas {
public:
    explicit LeitorMedidas(const std::string& banco);
    ~LeitorMedidas();
    LeitorMedidas(const LeitorMedidas&) = delete;
    LeitorMedidas& operator=(const LeitorMedidas&) = delete;
    LeituraMedidas le(int cod, const std::string& inicio, const std::string& fim, bool extras);

private:
    struct Dados;
    Dados* d;
};

}  // namespace referencia
