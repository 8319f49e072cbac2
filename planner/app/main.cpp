// The planner program: one window, shown once the window model has loaded.
#include "jet_database.h"
#include "qt_planner.h"

int main(int argc, char** argv) { return brevik::qt::RunPlanner(argc, argv, &brevik::jet::OpenSkillsDatabase); }
