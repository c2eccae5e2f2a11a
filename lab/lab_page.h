// The lab's one page, HTML with its style and script, compiled in from lab/page.html.
#pragma once

extern const char* const kLabPage;
