// The library target needs one source until its records land.
namespace qs { int libraryPlaceholder() { return 0; } }
