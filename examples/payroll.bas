' PAYROLL.BAS - weekly payroll and ledger posting
' Meadowbrook Feed & Supply, Route 9, office machine
'
' Works out each employee's gross pay and withholding for the week, prints
' the pay stubs to PAYWEEK.TXT for the stub forms, shows the totals on the
' screen and posts the week to the general ledger file LEDGER.DAT.
'
' Employees come from the master file PAYMAST.DAT, one line per person as
' the office keeps it, or from the sample crew in the DATA lines further
' down when there is no master file on the disk.
'
' History
'   1979  ledger posting written in BASICA (the numbered lines at the end)
'   1988  rewritten for QuickBASIC: procedures, the record type, pay stubs
'   1990  withholding table and FICA brought up to date
'   1994  piecework for the repair shop, totals by department
'
' $INCLUDE: 'PAYROLL.BI'

DEFINT I-N

REM Round to whole cents, the way the bank does it.
DEF FNRound! (X!) = INT(X! * 100 + .5) / 100

REM Hours beyond the regular week, for the overtime total.
DEF FNOvertime! (Hrs!)
	IF Hrs! > OvertimeAt THEN FNOvertime! = Hrs! - OvertimeAt ELSE FNOvertime! = 0
END DEF

DIM SHARED DeptCode$(1 TO NumDept), DeptNm$(1 TO NumDept)
DIM SHARED RunDate$, WeekEnd$
DIM Emp(1 TO MaxEmp) AS EmpRecord
DIM DeptTotal!(1 TO NumDept)

REM ======================================================================
REM  Main program
REM ======================================================================
ON ERROR GOTO FileTrouble

RunDate$ = DATE$
CLS
PRINT "MEADOWBROOK FEED & SUPPLY - WEEKLY PAYROLL"; TAB(60); RunDate$
PRINT
DO
	INPUT "Week ending (MM-DD-YYYY)"; WeekEnd$
LOOP WHILE LEN(WeekEnd$) <> 10

' Department codes and names, for the totals at the end of the run.
RESTORE DeptTable
FOR I = 1 TO NumDept
	READ DeptCode$(I), DeptNm$(I)
	DeptTotal!(I) = 0
NEXT I

' Read the master file if there is one. When it is missing the error
' handler sets NoMaster% and the sample crew is used instead.
NoMaster% = FALSE
Count% = 0
OPEN MasterFile$ FOR INPUT AS #2
IF NoMaster% THEN
	PRINT MasterFile$; " not found - using the sample crew."
	RESTORE SampleCrew
	CALL ReadSampleCrew(Emp(), Count%)
ELSE
	DO WHILE NOT EOF(2) AND Count% < MaxEmp
		INPUT #2, No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#
		Count% = Count% + 1
		CALL SetEmployee(Emp(Count%), No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#)
	LOOP
	CLOSE #2
END IF

IF Count% = 0 THEN
	PRINT "Nobody on the payroll - nothing to do."
	END
END IF

REM ----------------------------------------------------------------------
REM  Pay everyone and print the stubs
REM ----------------------------------------------------------------------
OPEN ReportFile$ FOR OUTPUT AS #1
PageNo% = 0
LinesLeft% = 0
GrossTot! = 0: TaxTot! = 0: Total! = 0: OtHours! = 0

FOR I = 1 TO Count%
	IF LinesLeft% < 3 THEN
		CALL PrintHeading(1, PageNo%)
		LinesLeft% = LinesPerPage
	END IF

	Gross! = FNRound!(GrossPay!(Emp(I)))
	Tax! = FNRound!(Withholding!(Gross!, Emp(I).Allow))
	Net! = Gross! - Tax!
	Emp(I).YtdGross = Emp(I).YtdGross + Gross!
	CALL PrintStub(1, Emp(I), Gross!, Tax!, Net!)
	LinesLeft% = LinesLeft% - 3

	GrossTot! = GrossTot! + Gross!
	TaxTot! = TaxTot! + Tax!
	Total! = Total! + Net!
	IF Emp(I).PayCode = 1 THEN OtHours! = OtHours! + FNOvertime!(Emp(I).Hours)
	D% = DeptIndex%(Emp(I).Dept)
	IF D% > 0 THEN DeptTotal!(D%) = DeptTotal!(D%) + Gross!
NEXT I

' Totals at the foot of the last page, then by department.
PRINT #1, STRING$(63, "=")
PRINT #1, USING "Totals for ### employees             ######.## ####.## #####.##"; Count%; GrossTot!; TaxTot!; Total!
PRINT #1,
FOR I = 1 TO NumDept
	PRINT #1, USING "       \              \  gross pay   ######.##"; DeptNm$(I); DeptTotal!(I)
NEXT I
CLOSE #1

' The same totals on the screen for the office.
PRINT
PRINT USING "Employees paid        ###"; Count%
PRINT USING "Overtime hours     ####.#"; OtHours!
PRINT USING "Gross pay      $$######.##"; GrossTot!
PRINT USING "Withheld       $$######.##"; TaxTot!
PRINT USING "Net pay        $$######.##"; Total!
PRINT
PRINT "The pay stubs are in "; ReportFile$; "; print them on the stub forms."

' Post the week with the old ledger code (line 10 on), which still
' expects its figures in D$, PW!, TW! and NW!.
D$ = WeekEnd$: PW! = GrossTot!: TW! = TaxTot!: NW! = Total!
GOSUB 10
PRINT "Payroll run finished."
END

REM ======================================================================
REM  Error handler
REM ======================================================================
FileTrouble:
	' 53 (file not found) and 76 (path not found) come only from the
	' master file, so fall back on the DATA lines. Anything else is shown
	' and the statement that failed is skipped; the run goes on.
	SELECT CASE ERR
		CASE 53, 76
			NoMaster% = TRUE
		CASE 57, 61, 71
			PRINT "Disk trouble (error"; ERR; ") - check the drive and try again."
		CASE ELSE
			PRINT "Error"; ERR; "near line"; ERL; "- statement skipped."
	END SELECT
	RESUME NEXT

REM ======================================================================
REM  Tables
REM ======================================================================
DeptTable:
DATA FEED, "Feed & Grain"
DATA YARD, "Lumber Yard"
DATA SHOP, "Repair Shop"
DATA OFFC, "Office"

SampleCrew:
'     No.  Name               Dept  Pay  Rate    Hours  Allow  YTD gross
DATA  101, "Webb, Harlan",    FEED, 1,     6.85,  46.5, 2,      9410.55
DATA  102, "Ostrander, Mae",  OFFC, 2,   310.00,   0,   1,     11160.00
DATA  104, "Kuhl, Dieter",    YARD, 1,     5.90,  40,   3,      7788.10
DATA  107, "Pruitt, Lonnie",  YARD, 1,     5.90,  38.5, 1,      6903.00
DATA  110, "Saavedra, Tomas", SHOP, 3,     0.42, 612,   2,      8120.40
DATA  112, "Fenwick, Ada",    OFFC, 1,     7.10,  40,   0,     10224.00
DATA  115, "Brandt, Otto",    SHOP, 1,     8.25,  51,   4,     13117.50
DATA    0, "", "", 0, 0, 0, 0, 0

' ======================================================================
' Ledger posting. This is the 1979 BASICA code, kept line for line
' because the books balance with it. Entered by GOSUB 10 with D$ = week
' ending, PW! = gross, TW! = withheld, NW! = net; appends one line to
' LEDGER.DAT and returns.
' ======================================================================
10 REM LEDGER POSTING FOR THE WEEK
20 IF PW! <= 0 THEN 980
30 PRINT : PRINT "LEDGER: 1 = POST  2 = REVIEW FIRST  3 = SKIP";
40 INPUT A%
50 IF A% < 1 OR A% > 3 THEN 30
60 ON A% GOTO 100, 200, 300
100 GOSUB 500
110 GOSUB 600
120 GOTO 900
200 GOSUB 500
210 PRINT "POST THESE FIGURES (Y/N)";
220 INPUT K$
230 IF K$ = "Y" OR K$ = "y" THEN 250 ELSE 300
250 GOSUB 600
260 GOTO 900
300 PRINT "LEDGER NOT POSTED - RUN AGAIN TO POST THIS WEEK"
310 GOTO 980
500 REM SHOW THE WEEK
510 PRINT USING "WEEK ENDING \        \"; D$
520 PRINT USING "GROSS    ######.##"; PW!
530 PRINT USING "WITHHELD ######.##"; TW!
540 PRINT USING "NET      ######.##"; NW!
550 RETURN
600 REM APPEND TO THE LEDGER FILE
610 OPEN "LEDGER.DAT" FOR APPEND AS #3
620 WRITE #3, D$, PW!, TW!, NW!
630 CLOSE #3
640 RETURN
900 PRINT "LEDGER POSTED FOR WEEK ENDING "; D$
980 RETURN

REM ======================================================================
REM  Procedures
REM ======================================================================

SUB SetEmployee (E AS EmpRecord, No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#)
	' Fills one employee record from the fields of a master or DATA line.
	E.EmpNo = No%
	E.EmpName = Nm$
	E.Dept = UCASE$(Dp$)
	E.PayCode = Code%
	E.Rate = Rt!
	E.Hours = Hr!
	E.Allow = Al%
	E.YtdGross = Ytd#
END SUB

SUB ReadSampleCrew (Emp() AS EmpRecord, Count%)
	' Reads the sample crew from the DATA lines; the caller has done the
	' RESTORE. Employee number 0 ends the list.
	Count% = 0
	DO
		READ No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#
		IF No% = 0 THEN EXIT DO
		Count% = Count% + 1
		CALL SetEmployee(Emp(Count%), No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#)
	LOOP UNTIL Count% = MaxEmp
END SUB

SUB PrintHeading (FileNo%, PageNo%)
    ' Starts a new page of pay stubs, with a form feed from page 2 on.
    PageNo% = PageNo% + 1
    IF PageNo% > 1 THEN PRINT #FileNo%, CHR$(12);
    PRINT #FileNo%, "MEADOWBROOK FEED & SUPPLY   PAYROLL"; TAB(47); "Run "; RunDate$
    PRINT #FileNo%, "Week ending "; WeekEnd$; TAB(47); "Page"; PageNo%
    PRINT #FileNo%,
    PRINT #FileNo%, "  No.  Employee                 Dept     Gross     Tax      Net"
    PRINT #FileNo%, STRING$(63, "-")
END SUB

SUB PrintStub (FileNo%, E AS EmpRecord, Gross!, Tax!, Net!)
	' Two lines and a blank per employee: the pay, then its make-up.
	PRINT #FileNo%, USING "#####  \                      \ \  \ ######.## ####.## #####.##"; E.EmpNo; E.EmpName; E.Dept; Gross!; Tax!; Net!
	SELECT CASE E.PayCode
		CASE 1
			PRINT #FileNo%, USING "       Hours ###.#  at ##.##   FICA ###.##   YTD ######.##"; E.Hours; E.Rate; Gross! * FicaRate; E.YtdGross
		CASE 2
			PRINT #FileNo%, USING "       Salary ####.##          FICA ###.##   YTD ######.##"; E.Rate; Gross! * FicaRate; E.YtdGross
		CASE ELSE
			PRINT #FileNo%, USING "       Pieces ####  at #.##    FICA ###.##   YTD ######.##"; E.Hours; E.Rate; Gross! * FicaRate; E.YtdGross
	END SELECT
	PRINT #FileNo%,
END SUB

FUNCTION GrossPay! (E AS EmpRecord)
	' The week's gross pay by pay code; time and a half past OvertimeAt.
	SELECT CASE E.PayCode
		CASE 1
			IF E.Hours > OvertimeAt THEN
				Pay! = OvertimeAt * E.Rate + (E.Hours - OvertimeAt) * E.Rate * OvertimeFactor
			ELSE
				Pay! = E.Hours * E.Rate
			END IF
		CASE 2			' salaried: Rate holds the weekly salary
			Pay! = E.Rate
		CASE 3			' piecework: Hours holds the piece count
			Pay! = E.Hours * E.Rate
		CASE ELSE
			Pay! = 0
	END SELECT
	GrossPay! = Pay!
END FUNCTION

FUNCTION Withholding! (Gross!, Allow%)
	' Federal income tax from the weekly percentage table (single),
	' plus the employee's FICA. The table is brought up to date every
	' January, from Circular E.
	Taxable! = Gross! - Allow% * StdDeduct
	IF Taxable! <= 24 THEN
		Tax! = 0
	ELSEIF Taxable! <= 397 THEN
		Tax! = (Taxable! - 24) * .15
	ELSEIF Taxable! <= 884 THEN
		Tax! = 55.95 + (Taxable! - 397) * .28
	ELSE
		Tax! = 192.31 + (Taxable! - 884) * .33
	END IF
	Withholding! = Tax! + Gross! * FicaRate
END FUNCTION

FUNCTION DeptIndex% (Code$)
    ' Position of a department code in DeptCode$(), 0 when it is unknown.
    DeptIndex% = 0
    FOR K = 1 TO NumDept
        IF DeptCode$(K) = RTRIM$(Code$) THEN
            DeptIndex% = K
            EXIT FOR
        END IF
    NEXT K
END FUNCTION
