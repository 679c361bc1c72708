// The toolkit headers every window target compiles once into its precompiled header.
#include <wx/wx.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
