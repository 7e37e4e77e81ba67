"Desc","Acc","Mean","Range"
"Fmt A",0.5,1.25,0.01
"Fmt, B",,,
