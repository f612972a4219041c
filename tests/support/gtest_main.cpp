// The main of every GoogleTest program: a Qt core application (for the engine's
// threads and timers), the test environment, and a failure for every unexpected box.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/test_env.h"

namespace {

// Every case starts with no boxes shown and none expected. A whole program run (or a
// shuffled one) shares one Dialogs service between its cases: the boxes an earlier case
// showed, or an answer it scripted and never used, are not the next case's.
class DialogsReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { qv::test::dialogs().clear(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qv::test::setUpTestEnvironment();
  qv::test::dialogs().onUnexpected = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
  testing::UnitTest::GetInstance()->listeners().Append(new DialogsReset);
  int result;
  {
    QCoreApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  qv::test::tearDownTestEnvironment();
  return result;
}
