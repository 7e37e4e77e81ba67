InstrumentNumber
mm
"in, inch"

