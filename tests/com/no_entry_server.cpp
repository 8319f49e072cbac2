// A library that loads but serves nothing: it lacks DllGetClassObject.
extern "C" int NotAServer() { return 0; }
