// What LeakSanitizer leaves unreported in every test program: fontconfig keeps its font cache for
// the life of the process, and D-Bus (which Qt's X11 platform opens) a connection buffer; neither
// frees them at exit, and neither is a leak of ours. Nor are XCB's own buffers: in about one run in
// three of a test with a real X11 window, a few events XCB read off a connection are never freed.
// We call Xlib and never XCB, so what XCB allocates is Xlib's or the GL driver's to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb.so\n";
}
