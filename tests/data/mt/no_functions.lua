-- Defines none of the engine's functions.
greeting = "hello"
