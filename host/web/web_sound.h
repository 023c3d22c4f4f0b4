// The page's speakers are fed from the program's own thread: the front end calls this at every
// wait, and it hands Web Audio what keeps its queue a little ahead of what is playing.
#pragma once

namespace host {

void feed_web_speakers();

}  // namespace host
