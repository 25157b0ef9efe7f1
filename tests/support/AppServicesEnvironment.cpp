// Linked into test programs whose code finds its services through shared(): the
// program's services are built before the first test and destroyed after the last,
// while the application object still lives, as runApplication() does.
#include "support/AppServicesEnvironment.h"

#include "app/AppServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

std::unique_ptr<AppServices> services;

class AppServicesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { services = std::make_unique<AppServices>(); }
    void TearDown() override { services.reset(); }
};

[[maybe_unused]] ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new AppServicesEnvironment);

} // namespace

AppServices& testServices()
{
    return *services;
}
