#pragma once
// The end of a run (the session ends, a signal arrives, a close is asked while a box is
// open) is one-way for the process, as it is in the program: nothing takes it back. A case
// that ends a run therefore ends a run of its own. EmExecucaoPropria runs `corpo` in a child
// of this test binary: the binary starts again, runs this case up to this call and then
// `corpo`, and the child's assertions decide its exit code, so a failure inside fails the
// case here, with the child's failures in its report. What the child changes stays there.
// The child ends without unwinding; its temporary files (its home, its databases) are made
// in a folder of this call's own, removed when the child has ended.
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

inline void EmExecucaoPropria(const std::function<void()>& corpo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir temporarios;
    const bool tinha = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray antes = qgetenv("TMPDIR");
    if (temporarios.isValid())
        qputenv("TMPDIR", temporarios.path().toLocal8Bit());
    EXPECT_EXIT(
        {
            corpo();
            // The child's own report is silent: its failures go out with what it wrote.
            const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int i = 0; i < r->total_part_count(); ++i)
                if (r->GetTestPartResult(i).failed())
                    std::fprintf(stderr, "%s:%d: %s\n", r->GetTestPartResult(i).file_name(),
                                 r->GetTestPartResult(i).line_number(), r->GetTestPartResult(i).message());
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    if (tinha)
        qputenv("TMPDIR", antes);
    else
        qunsetenv("TMPDIR");
}
