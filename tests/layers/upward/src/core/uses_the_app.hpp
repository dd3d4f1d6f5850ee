#pragma once
// A core header reaching up into the app layer: the layer check must refuse it.
#include "app/command_table.hpp"
