(* SPDX-License-Identifier: BSL-1.0 *)
(* Why the Gappa scripts may take a double operation as float<53, mode>,
   exponent unbounded, and scale and negate their operands onto the
   normalized cases they prove. *)
From Coq Require Import Reals Lra Lia.
From Flocq Require Import Core.
From Divdc3 Require Import Double.
Open Scope R_scope.

Notation fexp_x := (FLX_exp prec).

Section Range.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.

(* A double operation whose exact result is zero or at least 2^-1022 in
   magnitude rounds as in the unbounded format. *)
Theorem normal_as_unbounded :
  forall x, x = 0 \/ bpow radix2 (-1022) <= Rabs x ->
  rd rnd x = round radix2 fexp_x rnd x.
Proof.
  intros x [Z|H].
  - subst x. unfold rd. rewrite !round_0; auto with typeclass_instances.
  - apply round_FLT_FLX. unfold emin, prec. simpl. exact H.
Qed.

(* Scaling by a power of two commutes with the unbounded rounding: a case
   proved for operands normalized to [1, 2] holds at every scale. *)
Theorem scaled :
  forall x k, round radix2 fexp_x rnd (x * bpow radix2 k) = round radix2 fexp_x rnd x * bpow radix2 k.
Proof.
  intros x k.
  destruct (Req_dec x 0) as [Z|NZ].
  { subst x. rewrite Rmult_0_l, round_0, Rmult_0_l; auto with typeclass_instances. }
  unfold round, F2R, scaled_mantissa, cexp. simpl.
  rewrite (mag_mult_bpow radix2 x k NZ).
  unfold FLX_exp.
  replace (- (mag radix2 x + k - prec))%Z with (- (mag radix2 x - prec) + - k)%Z by lia.
  replace (mag radix2 x + k - prec)%Z with ((mag radix2 x - prec) + k)%Z by lia.
  rewrite !bpow_plus.
  replace (x * bpow radix2 k * (bpow radix2 (- (mag radix2 x - prec)) * bpow radix2 (- k)))
    with (x * bpow radix2 (- (mag radix2 x - prec)) * (bpow radix2 k * bpow radix2 (- k))) by ring.
  rewrite <- (bpow_plus radix2 k), Z.add_opp_diag_r. simpl. rewrite Rmult_1_r. ring.
Qed.
End Range.

(* Negating the operands maps rounding up onto down and back, and toward
   zero and to nearest onto themselves: with all four modes proved, the
   scripts may take the larger product positive. *)
Theorem negated_up : forall x, round radix2 fexp_x Zceil (- x) = - round radix2 fexp_x Zfloor x.
Proof. intros x. apply round_UP_opp. Qed.
Theorem negated_down : forall x, round radix2 fexp_x Zfloor (- x) = - round radix2 fexp_x Zceil x.
Proof. intros x. apply round_DN_opp. Qed.
Theorem negated_zero : forall x, round radix2 fexp_x Ztrunc (- x) = - round radix2 fexp_x Ztrunc x.
Proof. intros x. apply round_ZR_opp. Qed.
Theorem negated_nearest : forall x, round radix2 fexp_x ZnearestE (- x) = - round radix2 fexp_x ZnearestE x.
Proof. intros x. apply round_NE_opp. Qed.
