' PAYROLL.BI - shared definitions for PAYROLL.BAS
' The constants, the employee record and the procedure declarations.
' Change the limits here, never in the program itself.

CONST FALSE = 0, TRUE = NOT FALSE
CONST MaxEmp = 60		' room in Emp(); the crew has never passed 40
CONST NumDept = 4		' FEED, YARD, SHOP and OFFC
CONST LinesPerPage = 56	' stub lines on one page of PAYWEEK.TXT
CONST OvertimeAt = 40	' hours in the regular week
CONST OvertimeFactor = 1.5
CONST FicaRate = .0765	' employee share, social security and medicare
CONST StdDeduct = 39.42	' one withholding allowance, weekly (2050 / 52)
CONST MasterFile$ = "PAYMAST.DAT"
CONST ReportFile$ = "PAYWEEK.TXT"

TYPE EmpRecord
	EmpNo AS INTEGER
	EmpName AS STRING * 24
	Dept AS STRING * 4	' department code, see DeptTable
	PayCode AS INTEGER	' 1 hourly, 2 salaried, 3 piecework
	Rate AS SINGLE		' per hour, per week or per piece
	Hours AS SINGLE		' hours worked, or pieces for piecework
	Allow AS INTEGER	' withholding allowances claimed (W-4)
	YtdGross AS DOUBLE	' gross pay so far this year
END TYPE

DECLARE SUB SetEmployee (E AS EmpRecord, No%, Nm$, Dp$, Code%, Rt!, Hr!, Al%, Ytd#)
DECLARE SUB ReadSampleCrew (Emp() AS EmpRecord, Count%)
DECLARE SUB PrintHeading (FileNo%, PageNo%)
DECLARE SUB PrintStub (FileNo%, E AS EmpRecord, Gross!, Tax!, Net!)
DECLARE FUNCTION GrossPay! (E AS EmpRecord)
DECLARE FUNCTION Withholding! (Gross!, Allow%)
DECLARE FUNCTION DeptIndex% (Code$)
