#ifndef BENCH_SWITCH_H
#define BENCH_SWITCH_H

// Each of the windows' ways of making a reading cheaper can be switched off
// one at a time, so that bench/ablation.sh counts what it saves. Only a
// build configured with -DSENSAVO_BENCH_SWITCHES=ON reads the switches
// (SENSAVO_OFF=name,name in the environment); in any other build none is
// ever off.
namespace bench_switch {

bool off(const char *mechanism);

}

#endif
