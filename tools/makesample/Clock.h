// The scripted test movie (a clock in a bound text field, clips moved by onEnterFrame).
#pragma once
#include "SwfWriter.h"

swftest::Bytes clockMovie();
