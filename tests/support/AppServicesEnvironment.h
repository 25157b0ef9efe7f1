#pragma once

class AppServices;

// The services object of a test program that links vx_app_services_env; it lives from
// before the first test to after the last.
AppServices& testServices();
